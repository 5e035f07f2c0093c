#pragma once
// Passwords are kept only as salted PBKDF2-HMAC-SHA256 digests.
#include <string>
#include <string_view>

struct PasswordHash {
  std::string salt;    // 16 random bytes
  std::string digest;  // 32 bytes
  int iterations = 0;
};

inline constexpr int kPasswordIterations = 600000;

// A new random salt and the digest of password. Throws std::runtime_error.
PasswordHash HashPassword(std::string_view password);
// Whether password gives the stored digest (compared in constant time).
bool VerifyPassword(std::string_view password, const PasswordHash& stored);
