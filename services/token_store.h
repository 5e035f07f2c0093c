#pragma once
// Identity tokens issued by this server and their expiry. Only digests of the tokens are kept.
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

struct IssuedToken {
  std::string token;
  std::chrono::system_clock::time_point issuedAt;
  std::chrono::system_clock::time_point expiresAt;
};

class TokenStore {
 public:
  explicit TokenStore(std::chrono::seconds lifetime) : m_lifetime(lifetime) {}

  // A new random token valid for the store's lifetime; also forgets expired ones.
  IssuedToken Issue();
  // True for a token issued here that has not expired.
  bool IsValid(const std::string& token) const;

 private:
  using Clock = std::chrono::steady_clock;

  const std::chrono::seconds m_lifetime;
  mutable std::mutex m_lock;
  std::unordered_map<std::string, Clock::time_point> m_expiry;  // by SHA-256 of the token
};
