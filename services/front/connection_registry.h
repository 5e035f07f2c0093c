#pragma once
// The server's connections by client address. A connection is idle while it is not being
// answered: from its accept through the handshake and the reading of each request. When a new
// connection would pass the bound for its address or for all, the longest idle connection of that
// address (or of all) is told to close, so clients that open connections and say nothing, or say
// it slowly, never lock others out; only when none is idle is the new one turned away.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

class ConnectionRegistry {
 public:
  struct Slot {
    std::string address;
    std::uint64_t idleSince = 0;  // registry's count of changes when it became idle
    bool idle = true;
    std::atomic<bool> evicted{false};
  };

  // Membership of one connection for as long as it lives.
  class Member {
   public:
    Member(ConnectionRegistry& registry, std::shared_ptr<Slot> slot) : m_registry(registry), m_slot(std::move(slot)) {}
    ~Member();
    Member(const Member&) = delete;
    Member& operator=(const Member&) = delete;
    // False when the bounds left no room for the connection.
    bool admitted() const { return m_slot != nullptr; }
    // Set when the connection is to close: its waits end.
    const std::atomic<bool>& evicted() const;
    void SetIdle(bool idle);

   private:
    ConnectionRegistry& m_registry;
    std::shared_ptr<Slot> m_slot;
  };

  ConnectionRegistry(int total, int perAddress) : m_total(total), m_perAddress(perAddress) {}
  std::unique_ptr<Member> Join(const std::string& address);

 private:
  // Tells the longest idle connection (of address, when not empty) to close; false when none is.
  bool EvictIdle(const std::string& address);
  void Leave(const std::shared_ptr<Slot>& slot);

  const int m_total;
  const int m_perAddress;
  std::mutex m_lock;
  std::list<std::shared_ptr<Slot>> m_slots;  // the connections not told to close
  std::uint64_t m_changes = 0;
  static const std::atomic<bool> kNeverEvicted;
};
