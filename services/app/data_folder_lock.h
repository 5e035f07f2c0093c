#pragma once
// Holds the data folder for one server: a second server on the same folder would rewrite the
// client settings to its own port under the first one.
#include <filesystem>

class DataFolderLock {
 public:
  // Throws std::runtime_error when another process holds the folder or the lock file cannot be
  // made.
  explicit DataFolderLock(const std::filesystem::path& folder);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

 private:
  int m_fd = -1;
};
