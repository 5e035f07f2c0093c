/*
 * Reads just enough of a PNG or GIF held in memory to give its pixel size, and walks a GIF's
 * blocks to count frames without decoding pixels. Both public functions check signature and
 * minimum length before reading header fields, because the small byte readers do no range checks.
 * A frame count comes back only if the walk reaches the trailer byte 0x3B.
 */
#include "picture_header.h"

#include <cstdint>

namespace {

uint32_t BigEndian32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  // Without the cast, a byte of 0x80 or more would sign-extend where char is signed and overwrite
  // the higher bits.
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

int LittleEndian16(const std::string& bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
}

bool IsGif(const std::string& bytes) {
  return bytes.size() >= 13 && (bytes.compare(0, 6, "GIF87a") == 0 || bytes.compare(0, 6, "GIF89a") == 0);
}

// Skips a chain of data sub-blocks starting at pos; false when the file ends inside it.
bool SkipSubBlocks(const std::string& bytes, size_t& pos) {
  while (pos < bytes.size()) {
    const size_t length = static_cast<uint8_t>(bytes[pos++]);
    if (length == 0) return true;
    // A length that runs past the end stops the loop, so a cut-short chain gives false.
    pos += length;
  }
  return false;
}

// With flags 0x81 the table takes 3 << 2 = 12 bytes, four RGB entries; with the top bit clear
// there is none.
size_t ColourTableSize(uint8_t flags) { return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0; }

}  // namespace

std::optional<PictureSize> ReadPictureSize(const std::string& bytes) {
  static const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);
  if (bytes.size() >= 24 && bytes.compare(0, 8, kPngSignature) == 0 && bytes.compare(12, 4, "IHDR") == 0) {
    return PictureSize{static_cast<int>(BigEndian32(bytes, 16)), static_cast<int>(BigEndian32(bytes, 20))};
  }
  if (IsGif(bytes)) return PictureSize{LittleEndian16(bytes, 6), LittleEndian16(bytes, 8)};
  return std::nullopt;
}

std::optional<int> CountGifFrames(const std::string& bytes) {
  if (!IsGif(bytes)) return std::nullopt;
  size_t pos = 13 + ColourTableSize(static_cast<uint8_t>(bytes[10]));
  int frames = 0;
  while (pos < bytes.size()) {
    const uint8_t block = static_cast<uint8_t>(bytes[pos++]);
    if (block == 0x3B) return frames;
    if (block == 0x21) {
      ++pos;  // extension label
    } else if (block == 0x2C) {
      if (pos + 9 > bytes.size()) return std::nullopt;
      // Steps over position and size to the flags byte, which the check above keeps in range.
      pos += 8;
      pos += 1 + ColourTableSize(static_cast<uint8_t>(bytes[pos]));
      ++pos;  // LZW minimum code size
      ++frames;
    } else {
      return std::nullopt;
    }
    if (!SkipSubBlocks(bytes, pos)) return std::nullopt;
  }
  return std::nullopt;
}
