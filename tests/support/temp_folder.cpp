/*
 * Ties a uniquely named folder to an object's lifetime.
 */
#include "tests/support/temp_folder.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

TempFolder::TempFolder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp writes the name it chose over the X's, so pattern then holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary folder " + pattern);
  }
  m_path = pattern;
}

TempFolder::~TempFolder() {
  // With an error code a failed removal is not thrown out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}
