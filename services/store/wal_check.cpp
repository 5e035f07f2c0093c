/*
 * Checks the header of the log file beside a SQLite database before the database is opened. A
 * missing or empty log passes, as it holds no changes; one that is too short, or whose magic
 * number, version, page size or checksum is wrong, throws.
 */
#include "services/store/wal_check.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace {

// Magic number at byte 0, format version at 4, page size at 8, the two checksums at 24 and 28.
constexpr std::size_t kHeaderBytes = 32;
// The magic number names the byte order for computing the checksums; the header fields themselves
// are big-endian either way.
constexpr std::uint32_t kMagicLittleEndian = 0x377f0682;
constexpr std::uint32_t kMagicBigEndian = 0x377f0683;
constexpr std::uint32_t kVersion = 3007000;

std::uint32_t BigEndian(const unsigned char* p) {
  // The bytes 00 00 10 00 give 4096.
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

std::uint32_t LittleEndian(const unsigned char* p) {
  return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

// SQLite's checksum of the first 24 header bytes, in the byte order the magic number names.
bool ChecksumMatches(const unsigned char* header, bool bigEndian) {
  // Three rounds of two words each, where both sums feed into each other. They are meant to wrap
  // at 32 bits, which unsigned arithmetic guarantees.
  std::uint32_t s0 = 0, s1 = 0;
  for (std::size_t i = 0; i < 24; i += 8) {
    std::uint32_t a = bigEndian ? BigEndian(header + i) : LittleEndian(header + i);
    std::uint32_t b = bigEndian ? BigEndian(header + i + 4) : LittleEndian(header + i + 4);
    s0 += a + s1;
    s1 += b + s0;
  }
  return s0 == BigEndian(header + 24) && s1 == BigEndian(header + 28);
}

bool IsValidHeader(const unsigned char* header) {
  std::uint32_t magic = BigEndian(header);
  std::uint32_t pageSize = BigEndian(header + 8);
  // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 5000 & 4999 is
  // not.
  bool pageSizeValid = pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
  return (magic == kMagicLittleEndian || magic == kMagicBigEndian) &&
         BigEndian(header + 4) == kVersion && pageSizeValid &&
         ChecksumMatches(header, magic == kMagicBigEndian);
}

}  // namespace

void CheckWriteAheadLog(const std::filesystem::path& database) {
  // Appended to the full name: accounts.db has accounts.db-wal.
  std::filesystem::path log = database.string() + "-wal";
  std::error_code error;
  if (!std::filesystem::exists(log, error)) return;
  std::uintmax_t size = std::filesystem::file_size(log, error);
  if (!error && size == 0) return;
  unsigned char header[kHeaderBytes] = {};
  std::ifstream in(log, std::ios::binary);
  // A log shorter than 32 bytes fails here, before its header is judged.
  bool read = !error && in.read(reinterpret_cast<char*>(header), kHeaderBytes).gcount() ==
                            static_cast<std::streamsize>(kHeaderBytes);
  if (!read || !IsValidHeader(header)) {
    throw std::runtime_error("the write-ahead log " + log.string() +
                             " is damaged; SQLite would drop the account changes in it. Repair "
                             "it, or move it away to start from " +
                             database.string() + " alone");
  }
}
