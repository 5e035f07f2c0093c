/*
 * Strips line breaks, checks length and alphabet, then has OpenSSL decode everything in one call
 * and cuts off the padding's bytes.
 */
#include "services/recognition/base64_decode.h"

#include <openssl/evp.h>

namespace {

std::string WithoutLineBreaks(std::string_view text) {
  std::string compact;
  compact.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\n') compact += c;
  }
  return compact;
}

bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

}  // namespace

std::optional<std::string> Base64Decode(std::string_view text) {
  std::string compact = WithoutLineBreaks(text);
  if (compact.size() % 4 != 0) return std::nullopt;
  // At most two '=' count as padding; a third stays in the part checked below and fails there.
  std::size_t padding = 0;
  while (padding < 2 && padding < compact.size() && compact[compact.size() - 1 - padding] == '=') {
    ++padding;
  }
  // Checked here because EVP_DecodeBlock itself skips some surrounding whitespace.
  for (std::size_t i = 0; i < compact.size() - padding; ++i) {
    if (!IsBase64Char(compact[i])) return std::nullopt;
  }
  std::string bytes(compact.size() / 4 * 3, '\0');
  if (compact.empty()) return bytes;
  int size = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                             reinterpret_cast<const unsigned char*>(compact.data()),
                             static_cast<int>(compact.size()));
  if (size < 0) return std::nullopt;
  // EVP_DecodeBlock counts padding as zero bytes: "QQ==" yields 3, less 2 leaves the single byte
  // "A".
  bytes.resize(static_cast<std::size_t>(size) - padding);
  return bytes;
}
