#pragma once
// The site's pages, styles and scripts, built into the program from services/site/pages.
#include <cstddef>
#include <optional>
#include <string_view>

struct EmbeddedFile {
  std::string_view name;  // file name in the pages folder
  std::string_view bytes;
};

extern const EmbeddedFile kEmbeddedFiles[];
extern const std::size_t kEmbeddedFileCount;

// The bytes of the named file, or nothing.
std::optional<std::string_view> FindEmbeddedFile(std::string_view name);
