/*
 * Issues random tokens and later checks them against a map from digest to expiry, which both
 * methods use under m_lock. The caller gets the token itself; the map keeps its digest, so IsValid
 * must hash its argument before looking it up.
 */
#include "services/token_store.h"

#include <iterator>

#include "services/secrets.h"

IssuedToken TokenStore::Issue() {
  IssuedToken issued;
  issued.token = RandomHex(32);
  issued.issuedAt = std::chrono::system_clock::now();
  issued.expiresAt = issued.issuedAt + m_lifetime;
  // Expiry is measured on the steady clock, so setting the system clock neither prolongs nor
  // shortens a token; the system times are only reported.
  Clock::time_point now = Clock::now();
  std::lock_guard lock(m_lock);
  std::erase_if(m_expiry, [now](const auto& entry) { return entry.second <= now; });
  m_expiry[Sha256(issued.token)] = now + m_lifetime;
  return issued;
}

bool TokenStore::IsValid(const std::string& token) const {
  if (token.empty()) return false;
  std::string digest = Sha256(token);
  std::lock_guard lock(m_lock);
  auto found = m_expiry.find(digest);
  // A token is invalid from the exact moment of expiry, matching the <= used for erasing in Issue.
  return found != m_expiry.end() && Clock::now() < found->second;
}
