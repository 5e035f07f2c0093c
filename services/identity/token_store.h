#pragma once
// Identity tokens issued by this server and their expiry. Only digests of the tokens are kept:
// in memory, or with a shared database in its cloud_tokens table, so that a token one replica
// issued is accepted by all.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "services/store/sql_database.h"

struct IssuedToken {
  std::string token;
  std::chrono::system_clock::time_point issuedAt;
  std::chrono::system_clock::time_point expiresAt;
};

class TokenStore {
 public:
  explicit TokenStore(std::chrono::seconds lifetime) : m_lifetime(lifetime) {}
  // Keeps the tokens in shared (creating its table); throws std::runtime_error.
  TokenStore(std::chrono::seconds lifetime, std::unique_ptr<SqlDatabase> shared);

  // A new random token valid for the store's lifetime; also forgets expired ones.
  IssuedToken Issue();
  // True for a token issued here (or by another replica of the shared database) that has not
  // expired. Throws SqlError when the shared database cannot be asked.
  bool IsValid(const std::string& token) const;

 private:
  using Clock = std::chrono::system_clock;

  const std::chrono::seconds m_lifetime;
  mutable std::mutex m_lock;
  // By SHA-256 of the token. With a shared database, the tokens seen so far: a token never
  // changes its expiry, so once seen it need not be asked for again.
  mutable std::unordered_map<std::string, Clock::time_point> m_expiry;
  std::unique_ptr<SqlDatabase> m_shared;
};
