#pragma once
// What the recognition service takes and what the client decodes at all.
#include <cstddef>

// The service refuses a picture whose Base64 text, line breaks included, is longer.
inline constexpr std::size_t kUploadMaxTextBytes = 10 * 1024 * 1024;
// Larger pictures are scaled down to this many pixels: the service takes up to 40 million, but
// text that a 24-million-pixel copy does not show is rare, and the recognition of a larger one
// may outlast the client's wait for the answer.
inline constexpr long long kUploadMaxPixels = 24'000'000;
// The longest side a JPEG file can have.
inline constexpr int kUploadMaxSide = 65500;
// JPEG and PNG pictures are decoded row by row into a smaller copy, so only the time grows with
// their size; larger ones are refused as too large.
inline constexpr long long kMaxDecodedPixels = 1'000'000'000;
// Other formats are decoded whole (4 bytes a pixel at worst) before they are scaled.
inline constexpr long long kMaxWholeDecodedPixels = 250'000'000;

// The length of the Base64 text the service receives for a file of that many bytes.
constexpr std::size_t UploadTextBytes(std::size_t fileBytes) {
  const std::size_t base64 = (fileBytes + 2) / 3 * 4;
  return base64 + fileBytes / 57 * 2;
}
