/*
 * Reads and replaces whole files and creates folders through POSIX calls. A write goes to a
 * temporary file beside the target, is flushed to disk and then renamed over it; a failure before
 * that leaves the old file alone and removes the temporary one. Failures in writing and in
 * creating folders become exceptions that carry the errno text, while a failed read is just an
 * empty optional.
 */
#include "services/store/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Owns one descriptor and closes it on every way out, exceptions included; a negative value owns
// nothing.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() {
    if (m_fd >= 0) close(m_fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return m_fd; }
  // Gives up ownership, so the caller can close the descriptor and check the result without a
  // second close in the destructor.
  int release() {
    int fd = m_fd;
    m_fd = -1;
    return fd;
  }

 private:
  int m_fd;
};

// Reads errno, so nothing that may change it can come between the failed call and this one.
[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& path) {
  throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  // An empty file gives an empty string: inserting nothing sets the fail bit of bytes, which is
  // not looked at.
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return bytes.str();
}

void WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes, mode_t mode) {
  // In the target's own folder, because rename is atomic only within one file system. mkstemp
  // writes the chosen name back over the X's.
  std::string temp = path.string() + ".XXXXXX";
  FileDescriptor fd(mkstemp(temp.data()));
  if (fd.get() < 0) Fail("cannot create", temp);
  bool written = fchmod(fd.get(), mode) == 0;
  for (std::size_t done = 0; written && done < bytes.size();) {
    // write may take fewer bytes than asked: if 6 of 10 are taken, done becomes 6 and the next
    // round offers the remaining 4. An interrupted call is repeated with done unchanged.
    ssize_t n = write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += static_cast<std::size_t>(n);
  }
  // The data must be on disk before the rename, or a crash could leave the new name on an
  // incomplete file. close can report a late write error, so its result counts too.
  written = written && fsync(fd.get()) == 0 && close(fd.release()) == 0;
  if (!written || rename(temp.c_str(), path.c_str()) != 0) {
    // unlink may overwrite the errno that Fail is to report.
    int saved = errno;
    unlink(temp.c_str());
    errno = saved;
    Fail("cannot write", path);
  }
}

void CreateFolders(const std::filesystem::path& path, mode_t mode) {
  std::filesystem::path parent = path.parent_path();
  // Recursion stops at an existing parent, at the empty parent of a relative name, or at the root,
  // which is its own parent. For a/b/c with only a present, a/b is made first, then a/b/c.
  if (!parent.empty() && parent != path && !std::filesystem::exists(parent)) {
    CreateFolders(parent, mode);
  }
  // EEXIST is fine as long as a folder is there, whether it is old or another process has just
  // made it; a plain file of that name is an error.
  if (mkdir(path.c_str(), mode) == 0) {
    if (chmod(path.c_str(), mode) != 0) Fail("cannot set the mode of", path);  // past the umask
  } else if (errno != EEXIST || !std::filesystem::is_directory(path)) {
    Fail("cannot create the folder", path);
  }
}
