#include "kit/win/version.h"

#include <elf.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "kit/win/encoding.h"

namespace {

constexpr std::uint32_t kNoteType = 0x50564552;
constexpr char kNoteName[] = "Pelorn";

std::size_t Align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// Walks the notes of one SHT_NOTE section; fills version when the product note is there.
bool FindInNotes(const char* data, std::size_t size, std::uint16_t version[4]) {
  std::size_t pos = 0;
  while (pos + sizeof(Elf64_Nhdr) <= size) {
    Elf64_Nhdr header;
    std::memcpy(&header, data + pos, sizeof header);
    std::size_t name = pos + sizeof header;
    std::size_t desc = name + Align4(header.n_namesz);
    std::size_t next = desc + Align4(header.n_descsz);
    if (next > size || next <= pos) return false;
    if (header.n_type == kNoteType && header.n_namesz == sizeof kNoteName &&
        std::memcmp(data + name, kNoteName, sizeof kNoteName) == 0 && header.n_descsz == 8) {
      std::memcpy(version, data + desc, 8);
      return true;
    }
    pos = next;
  }
  return false;
}

template <typename Ehdr, typename Shdr>
bool FindVersion(const std::vector<char>& file, std::uint16_t version[4]) {
  if (file.size() < sizeof(Ehdr)) return false;
  Ehdr eh;
  std::memcpy(&eh, file.data(), sizeof eh);
  if (eh.e_shentsize != sizeof(Shdr)) return false;
  for (std::size_t i = 0; i < eh.e_shnum; ++i) {
    std::size_t at = eh.e_shoff + i * sizeof(Shdr);
    if (at + sizeof(Shdr) > file.size()) return false;
    Shdr sh;
    std::memcpy(&sh, file.data() + at, sizeof sh);
    if (sh.sh_type != SHT_NOTE || sh.sh_offset > file.size() ||
        sh.sh_size > file.size() - sh.sh_offset)
      continue;
    if (FindInNotes(file.data() + sh.sh_offset, sh.sh_size, version)) return true;
  }
  return false;
}

}  // namespace

std::wstring GetProductVersionText(const std::wstring& programPath) {
  std::ifstream in(WideToAnsi(programPath), std::ios::binary | std::ios::ate);
  if (!in) return {};
  // One read of the whole file: programs are megabytes, and this runs at every start.
  std::vector<char> file(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  if (!in.read(file.data(), static_cast<std::streamsize>(file.size()))) return {};
  if (file.size() < EI_NIDENT || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0) return {};
  std::uint16_t v[4];
  bool found = file[EI_CLASS] == ELFCLASS64 ? FindVersion<Elf64_Ehdr, Elf64_Shdr>(file, v)
                                            : FindVersion<Elf32_Ehdr, Elf32_Shdr>(file, v);
  if (!found) return {};
  return std::to_wstring(v[0]) + L"." + std::to_wstring(v[1]) + L"." + std::to_wstring(v[2]) +
         L"." + std::to_wstring(v[3]);
}
