/*
 * Keeps a list of slots for admitted connections and makes room by flagging an idle one. The
 * Member shares ownership of its slot, so an evicted connection can still read its flag after
 * EvictIdle takes the slot off the list.
 */
#include "services/front/connection_registry.h"

#include <algorithm>

const std::atomic<bool> ConnectionRegistry::kNeverEvicted{false};

ConnectionRegistry::Member::~Member() {
  if (m_slot) m_registry.Leave(m_slot);
}

const std::atomic<bool>& ConnectionRegistry::Member::evicted() const {
  return m_slot ? m_slot->evicted : kNeverEvicted;
}

void ConnectionRegistry::Member::SetIdle(bool idle) {
  if (!m_slot) return;
  std::lock_guard lock(m_registry.m_lock);
  m_slot->idle = idle;
  // A counter orders the changes without ties, which clock readings could have.
  m_slot->idleSince = ++m_registry.m_changes;
}

std::unique_ptr<ConnectionRegistry::Member> ConnectionRegistry::Join(const std::string& address) {
  std::lock_guard lock(m_lock);
  const auto sameAddress = [&address](const std::shared_ptr<Slot>& slot) { return slot->address == address; };
  // The address bound goes first: an eviction there also frees a place in the total, so the second
  // test then passes without closing another connection.
  const bool room =
      (std::count_if(m_slots.begin(), m_slots.end(), sameAddress) < m_perAddress || EvictIdle(address)) &&
      (static_cast<int>(m_slots.size()) < m_total || EvictIdle({}));
  if (!room) return std::make_unique<Member>(*this, nullptr);
  auto slot = std::make_shared<Slot>();
  slot->address = address;
  slot->idleSince = ++m_changes;
  m_slots.push_back(slot);
  return std::make_unique<Member>(*this, std::move(slot));
}

bool ConnectionRegistry::EvictIdle(const std::string& address) {
  auto oldest = m_slots.end();
  for (auto it = m_slots.begin(); it != m_slots.end(); ++it) {
    if (!(*it)->idle || (!address.empty() && (*it)->address != address)) continue;
    if (oldest == m_slots.end() || (*it)->idleSince < (*oldest)->idleSince) oldest = it;
  }
  if (oldest == m_slots.end()) return false;
  (*oldest)->evicted = true;
  m_slots.erase(oldest);
  return true;
}

void ConnectionRegistry::Leave(const std::shared_ptr<Slot>& slot) {
  std::lock_guard lock(m_lock);
  // An evicted slot has already left the list, so this then removes nothing.
  m_slots.remove(slot);
}
