/*
 * Tells a picture's format from its first bytes and works out its pixel count from there. GIF and
 * JPEG go to hand-written walks over a ByteReader, which only moves forward and reports running
 * out of bytes instead of reading past the end; the other accepted formats go to Leptonica's
 * header reader. Both walks rely on the length check made before they are called.
 */
#include "services/recognition/picture_size.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cstdint>

namespace {

// Holds a reference, so the string must outlive the reader. m_at never passes the string's size,
// which keeps the subtraction in Skip from wrapping; a refused skip leaves the position where it
// was.
class ByteReader {
 public:
  explicit ByteReader(const std::string& bytes) : m_bytes(bytes) {}
  bool Skip(std::size_t n) {
    if (m_bytes.size() - m_at < n) return false;
    m_at += n;
    return true;
  }
  std::optional<unsigned> Byte() {
    if (m_at >= m_bytes.size()) return std::nullopt;
    return static_cast<unsigned char>(m_bytes[m_at++]);
  }
  std::optional<unsigned> Word() {  // little-endian, as GIF stores them
    std::optional<unsigned> low = Byte();
    std::optional<unsigned> high = Byte();
    if (!low || !high) return std::nullopt;
    return *low | *high << 8;
  }
  std::optional<unsigned> BigWord() {  // big-endian, as JPEG stores them
    std::optional<unsigned> high = Byte();
    std::optional<unsigned> low = Byte();
    if (!low || !high) return std::nullopt;
    return *low | *high << 8;
  }

 private:
  const std::string& m_bytes;
  std::size_t m_at = 0;
};

// Each sub-block is a length byte and that many bytes; a length of zero ends the chain, and
// running out of bytes before it is a failure.
bool SkipSubBlocks(ByteReader& reader) {
  for (;;) {
    std::optional<unsigned> size = reader.Byte();
    if (!size) return false;
    if (*size == 0) return true;
    if (!reader.Skip(*size)) return false;
  }
}

// The top bit says that a table follows, the low three bits give its size: flags 0xF7 mean 2 << 7
// = 256 colours of 3 bytes, so 768 bytes are skipped.
bool SkipColorTable(ByteReader& reader, unsigned flags) {
  return (flags & 0x80) == 0 || reader.Skip(3u * (2u << (flags & 7)));
}

// The GIF decoder reads every frame before the first is used, so all frames count. Leptonica
// reads a GIF's header by decoding the whole file, hence this walk over its blocks.
std::optional<long long> GifPixels(const std::string& picture) {
  ByteReader reader(picture);
  reader.Skip(6);  // "GIF87a" or "GIF89a"
  std::optional<unsigned> width = reader.Word();
  std::optional<unsigned> height = reader.Word();
  std::optional<unsigned> flags = reader.Byte();
  if (!width || !height || !flags || !reader.Skip(2) || !SkipColorTable(reader, *flags)) {
    return std::nullopt;
  }
  long long screen = static_cast<long long>(*width) * *height;
  long long frames = 0;
  for (;;) {
    std::optional<unsigned> block = reader.Byte();
    if (!block || *block == 0x3B) break;  // the end, or cut short: the decoder stops there too
    if (*block == 0x21) {
      if (!reader.Skip(1) || !SkipSubBlocks(reader)) break;
    } else if (*block == 0x2C) {
      std::optional<unsigned> frameWidth, frameHeight, frameFlags;
      if (!reader.Skip(4) || !(frameWidth = reader.Word()) || !(frameHeight = reader.Word())) {
        break;
      }
      // Counted before the frame's data is walked, so a frame whose data is cut short still adds
      // its pixels.
      frames += static_cast<long long>(*frameWidth) * *frameHeight;
      if (!(frameFlags = reader.Byte()) || !SkipColorTable(reader, *frameFlags) ||
          !reader.Skip(1) || !SkipSubBlocks(reader)) {
        break;
      }
    } else {
      break;
    }
  }
  // Three 100 x 100 frames on a 100 x 100 screen give 30000, not 10000.
  return std::max(screen, frames);
}

// The size in the first frame header. Read by hand: libjpeg, under Leptonica's header reader,
// writes its complaints about damaged tables to standard error.
std::optional<long long> JpegPixels(const std::string& picture) {
  ByteReader reader(picture);
  reader.Skip(2);  // start of image
  for (;;) {
    std::optional<unsigned> mark = reader.Byte();
    std::optional<unsigned> code = reader.Byte();
    while (code && *code == 0xFF) code = reader.Byte();  // fill bytes
    if (!mark || *mark != 0xFF || !code || *code == 0xD9 || *code == 0xDA) return std::nullopt;
    if (*code == 0x01 || (*code >= 0xD0 && *code <= 0xD7)) continue;  // no segment follows
    std::optional<unsigned> length = reader.BigWord();
    // The length counts its own two bytes; a smaller value would wrap the unsigned subtraction
    // below into a huge skip.
    if (!length || *length < 2) return std::nullopt;
    // 0xC0 to 0xCF are frame headers except 0xC4 (Huffman tables), 0xC8 (reserved) and 0xCC
    // (arithmetic coding conditions).
    const bool frame = *code >= 0xC0 && *code <= 0xCF && *code != 0xC4 && *code != 0xC8 &&
                       *code != 0xCC;
    if (!frame) {
      if (!reader.Skip(*length - 2)) return std::nullopt;
      continue;
    }
    std::optional<unsigned> height, width;
    // One byte of sample precision comes first, and height is stored before width.
    if (!reader.Skip(1) || !(height = reader.BigWord()) || !(width = reader.BigWord())) {
      return std::nullopt;
    }
    return static_cast<long long>(*width) * *height;
  }
}

}  // namespace

std::optional<long long> DeclaredPixels(const std::string& picture) {
  constexpr std::size_t kLongestSignature = 12;
  // findFileFormatBuffer is given no length, so the bytes it looks at must be known to exist.
  if (picture.size() < kLongestSignature) return std::nullopt;
  const auto* bytes = reinterpret_cast<const l_uint8*>(picture.data());
  l_int32 format = IFF_UNKNOWN;
  if (findFileFormatBuffer(bytes, &format) != 0) return std::nullopt;
  switch (format) {
    case IFF_GIF:
      return GifPixels(picture);
    case IFF_JFIF_JPEG:
      return JpegPixels(picture);
    case IFF_BMP:
    case IFF_PNG:
    case IFF_TIFF:
    case IFF_TIFF_PACKBITS:
    case IFF_TIFF_RLE:
    case IFF_TIFF_G3:
    case IFF_TIFF_G4:
    case IFF_TIFF_LZW:
    case IFF_TIFF_ZIP:
    case IFF_TIFF_JPEG:
    case IFF_PNM:
    case IFF_JP2:
    case IFF_WEBP: {
      l_int32 width = 0, height = 0, bps = 0, spp = 0, colormap = 0;
      if (pixReadHeaderMem(bytes, picture.size(), &format, &width, &height, &bps, &spp,
                           &colormap) != 0 ||
          width <= 0 || height <= 0) {
        return std::nullopt;
      }
      // Widened before multiplying: 65536 x 65536 does not fit in 32 bits.
      return static_cast<long long>(width) * height;
    }
    default:
      return std::nullopt;
  }
}
