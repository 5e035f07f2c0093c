/*
 * Issues tokens and checks them later by digest, against a map in memory and, when there is one,
 * the shared database. Issue writes to both; IsValid asks the map first and copies what it finds
 * in the database into it. Both hold m_lock, which guards the map, during their database calls
 * too.
 */
#include "services/identity/token_store.h"

#include <iterator>

#include "services/identity/secrets.h"
#include "services/store/schema_migration.h"

namespace {

constexpr const char* kTokenSteps[] = {
    "CREATE TABLE cloud_tokens (token_digest BYTEA PRIMARY KEY, expires_at BIGINT NOT NULL);"
    "CREATE INDEX cloud_tokens_by_expiry ON cloud_tokens(expires_at);"};

// Drops the fraction, so another replica may see a token expire up to a second early: an expiry of
// 1000.7 is stored as 1000.
std::int64_t Seconds(std::chrono::system_clock::time_point when) {
  return std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
}

}  // namespace

TokenStore::TokenStore(std::chrono::seconds lifetime, std::unique_ptr<SqlDatabase> shared)
    : m_lifetime(lifetime), m_shared(std::move(shared)) {
  MigrateSchema(*m_shared, "cloud_tokens", {{}, kTokenSteps});
}

IssuedToken TokenStore::Issue() {
  IssuedToken issued;
  issued.token = RandomHex(32);
  issued.issuedAt = Clock::now();
  issued.expiresAt = issued.issuedAt + m_lifetime;
  std::string digest = Sha256(issued.token);
  std::lock_guard lock(m_lock);
  std::erase_if(m_expiry, [now = issued.issuedAt](const auto& entry) { return entry.second <= now; });
  if (m_shared) {
    m_shared->Run("DELETE FROM cloud_tokens WHERE expires_at <= $1", {Seconds(issued.issuedAt)});
    m_shared->Run("INSERT INTO cloud_tokens (token_digest, expires_at) VALUES ($1, $2)",
                  {SqlBytes{digest}, Seconds(issued.expiresAt)});
  }
  // Set after the insert, so if that throws, the map holds no token the caller never received.
  m_expiry[digest] = issued.expiresAt;
  return issued;
}

bool TokenStore::IsValid(const std::string& token) const {
  if (token.empty()) return false;
  std::string digest = Sha256(token);
  Clock::time_point now = Clock::now();
  std::lock_guard lock(m_lock);
  auto found = m_expiry.find(digest);
  // An entry in the map settles the matter, even when it has expired.
  if (found != m_expiry.end()) return now < found->second;
  if (!m_shared) return false;
  SqlResult row =
      m_shared->Run("SELECT expires_at FROM cloud_tokens WHERE token_digest = $1 AND expires_at > $2",
                    {SqlBytes{digest}, Seconds(now)});
  if (row.empty()) return false;
  Clock::time_point expires = Clock::time_point(std::chrono::seconds(row.Int(0, 0)));
  m_expiry[digest] = expires;
  return now < expires;
}
