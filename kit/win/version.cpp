/*
 * Finds a four-part version in an ELF file by way of its section headers. The file is mapped, its
 * class byte picks the 32-bit or 64-bit header types, and each note section that lies within the
 * file is searched until a note matches. The version array is filled only on a match, so it may be
 * read only after a true result.
 */
#include "kit/win/version.h"

#include <elf.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "kit/win/encoding.h"

namespace {

// A note matches only with this type, so whatever writes the note has to use the same number.
constexpr std::uint32_t kNoteType = 0x50564552;

// Rounds up to a multiple of 4, the padding of a note's name and descriptor: 5 becomes 8, and 8
// stays 8.
std::size_t Align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// Walks the notes of one SHT_NOTE section; fills version when the product note is there.
bool FindInNotes(const char* data, std::size_t size, const std::string& noteName, std::uint16_t version[4]) {
  std::size_t pos = 0;
  while (pos + sizeof(Elf64_Nhdr) <= size) {
    // The 32-bit note header has the same three 32-bit fields, so this type serves both classes.
    // Copying it out avoids an unaligned read.
    Elf64_Nhdr header;
    std::memcpy(&header, data + pos, sizeof header);
    std::size_t name = pos + sizeof header;
    std::size_t desc = name + Align4(header.n_namesz);
    std::size_t next = desc + Align4(header.n_descsz);
    if (next > size || next <= pos) return false;
    // n_namesz counts the terminating null: the owner name "abc" needs a size of 4, and the
    // comparison covers the null too.
    if (header.n_type == kNoteType && header.n_namesz == noteName.size() + 1 &&
        std::memcmp(data + name, noteName.c_str(), noteName.size() + 1) == 0 && header.n_descsz == 8) {
      std::memcpy(version, data + desc, 8);
      return true;
    }
    pos = next;
  }
  return false;
}

// A file mapped read-only: only the pages the search touches are read.
struct MappedFile {
  const char* bytes = nullptr;
  std::size_t length = 0;
  explicit MappedFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    if (fstat(fd, &info) == 0 && info.st_size > 0) {
      void* map = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (map != MAP_FAILED) {
        bytes = static_cast<const char*>(map);
        length = static_cast<std::size_t>(info.st_size);
      }
    }
    // The mapping outlives the descriptor, which is not needed any more.
    close(fd);
  }
  ~MappedFile() {
    if (bytes) munmap(const_cast<char*>(bytes), length);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  const char* data() const { return bytes; }
  std::size_t size() const { return length; }
};

template <typename Ehdr, typename Shdr>
bool FindVersion(const MappedFile& file, const std::string& noteName, std::uint16_t version[4]) {
  if (file.size() < sizeof(Ehdr)) return false;
  Ehdr eh;
  std::memcpy(&eh, file.data(), sizeof eh);
  // The loop steps by sizeof(Shdr), so a table with another entry size is refused.
  if (eh.e_shentsize != sizeof(Shdr)) return false;
  for (std::size_t i = 0; i < eh.e_shnum; ++i) {
    std::size_t at = eh.e_shoff + i * sizeof(Shdr);
    if (at + sizeof(Shdr) > file.size()) return false;
    Shdr sh;
    std::memcpy(&sh, file.data() + at, sizeof sh);
    // The offset is tested first so that the subtraction after it cannot wrap below zero.
    if (sh.sh_type != SHT_NOTE || sh.sh_offset > file.size() ||
        sh.sh_size > file.size() - sh.sh_offset)
      continue;
    if (FindInNotes(file.data() + sh.sh_offset, sh.sh_size, noteName, version)) return true;
  }
  return false;
}

}  // namespace

std::wstring GetProductVersionText(const std::wstring& programPath, const std::string& noteName) {
  const MappedFile file(WideToAnsi(programPath));
  // A file that could not be mapped has length 0, so this size test also keeps the null pointer
  // away from memcmp.
  if (file.size() < EI_NIDENT || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0) return {};
  std::uint16_t v[4];
  bool found = file.data()[EI_CLASS] == ELFCLASS64 ? FindVersion<Elf64_Ehdr, Elf64_Shdr>(file, noteName, v)
                                                   : FindVersion<Elf32_Ehdr, Elf32_Shdr>(file, noteName, v);
  if (!found) return {};
  return std::to_wstring(v[0]) + L"." + std::to_wstring(v[1]) + L"." + std::to_wstring(v[2]) +
         L"." + std::to_wstring(v[3]);
}
