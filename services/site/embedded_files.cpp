/*
 * Linear search over the built-in table; a name must match exactly, case included.
 */
#include "services/site/embedded_files.h"

std::optional<std::string_view> FindEmbeddedFile(std::string_view name) {
  for (std::size_t i = 0; i < kEmbeddedFileCount; ++i) {
    if (kEmbeddedFiles[i].name == name) return kEmbeddedFiles[i].bytes;
  }
  return std::nullopt;
}
