/*
 * Makes random hexadecimal secrets and compares texts through their SHA-256 digests, with OpenSSL
 * doing the random, hash and compare work.
 */
#include "services/identity/secrets.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>
#include <vector>

std::string RandomHex(std::size_t byteCount) {
  std::vector<unsigned char> bytes(byteCount);
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw std::runtime_error("the random generator failed");
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(byteCount * 2);
  for (unsigned char b : bytes) {
    // High half first: byte 0xa7 becomes "a7".
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

std::string Sha256(std::string_view text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  // The size is passed because a digest may contain zero bytes.
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

bool SecretsEqual(std::string_view a, std::string_view b) {
  // Comparing digests keeps the time independent of the lengths as well.
  std::string da = Sha256(a);
  std::string db = Sha256(b);
  // Both digests are 32 bytes, so one length serves for both.
  return CRYPTO_memcmp(da.data(), db.data(), da.size()) == 0;
}
