/*
 * Turns passwords into salted PBKDF2-HMAC-SHA256 digests and checks them. Both ways go through
 * Derive, and salt and iteration count travel with each digest.
 */
#include "services/account/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace {

constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;

std::string Derive(std::string_view password, const std::string& salt, int iterations) {
  std::string digest(kDigestBytes, '\0');
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(), kDigestBytes,
                        reinterpret_cast<unsigned char*>(digest.data())) != 1) {
    throw std::runtime_error("password hashing failed");
  }
  return digest;
}

}  // namespace

PasswordHash HashPassword(std::string_view password) {
  PasswordHash hash;
  hash.salt.resize(kSaltBytes);
  if (RAND_bytes(reinterpret_cast<unsigned char*>(hash.salt.data()), kSaltBytes) != 1) {
    throw std::runtime_error("the random generator failed");
  }
  hash.iterations = kPasswordIterations;
  hash.digest = Derive(password, hash.salt, hash.iterations);
  return hash;
}

bool VerifyPassword(std::string_view password, const PasswordHash& stored) {
  // An incomplete record matches no password; the size test also keeps the comparison below within
  // the digest.
  if (stored.iterations <= 0 || stored.salt.empty() || stored.digest.size() != kDigestBytes) {
    return false;
  }
  // Uses the stored count, so older hashes still verify after kPasswordIterations changes.
  std::string digest = Derive(password, stored.salt, stored.iterations);
  // Takes the same time wherever the first difference lies.
  return CRYPTO_memcmp(digest.data(), stored.digest.data(), kDigestBytes) == 0;
}
