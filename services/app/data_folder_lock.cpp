/*
 * Claims a data folder through an flock on a file inside it, held for as long as the descriptor
 * stays open.
 */
#include "services/app/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

constexpr char kLockFile[] = "server.lock";

}  // namespace

DataFolderLock::DataFolderLock(const std::filesystem::path& folder) {
  std::filesystem::path path = folder / kLockFile;
  // O_CLOEXEC keeps a started program from inheriting the descriptor and with it the lock;
  // O_NOFOLLOW refuses a symbolic link as lock file.
  m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (m_fd < 0 || fchmod(m_fd, 0600) != 0) {
    std::string message = "cannot open " + path.string() + ": " + std::strerror(errno);
    if (m_fd >= 0) close(m_fd);
    throw std::runtime_error(message);
  }
  if (flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first because close may overwrite errno.
    int error = errno;
    close(m_fd);
    throw std::runtime_error(error == EWOULDBLOCK
                                 ? "another pelornocr-server is using the data folder " +
                                       folder.string()
                                 : "cannot lock " + path.string() + ": " + std::strerror(error));
  }
}

// Closing releases the lock; the file itself stays for the next start.
DataFolderLock::~DataFolderLock() { close(m_fd); }
