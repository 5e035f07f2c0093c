#include "client/tasks/result_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "kit/win/encoding.h"

namespace {

// Temporary names are hidden and random, so two writers never share one.
constexpr int kTemporaryNameTries = 100;

std::string FolderPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

std::string NamePart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens a new temporary file beside path; the descriptor, or -1 with errno.
int OpenTemporary(const std::string& path, std::string& temporary) {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  for (int i = 0; i < kTemporaryNameTries; ++i) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%016llx.part", static_cast<unsigned long long>(generator()));
    temporary = FolderPart(path) + "." + NamePart(path) + suffix;
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes all of text into fd, flushes it to disk and closes it; errno of the failure, 0 on success.
int WriteFlushClose(int fd, const std::string& text) {
  std::size_t done = 0;
  int error = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

// Renames from to to without replacing a file there; errno, 0 on success.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a hard link fails just the same on a taken name.
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  unlink(from.c_str());
  return 0;
}

void FlushFolder(const std::string& path) {
  const int fd = open(FolderPart(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // the rename itself on disk; a failure only weakens the guarantee after a power loss
  close(fd);
}

}  // namespace

std::wstring ResultBaseName(const std::wstring& fileName) {
  const std::size_t dot = fileName.rfind(L'.');
  return dot == std::wstring::npos ? fileName : fileName.substr(0, dot);
}

int PlaceResultFile(const std::string& path, const std::string& text, ResultPlacing placing) {
  if (path.empty() || path.back() == '/') return EISDIR;
  std::string temporary;
  const int fd = OpenTemporary(path, temporary);
  if (fd < 0) return errno;
  int error = WriteFlushClose(fd, text);
  if (error == 0) {
    if (placing == ResultPlacing::kReplace)
      error = rename(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
    else
      error = RenameNoReplace(temporary, path);
  }
  if (error != 0) {
    unlink(temporary.c_str());
    return error;
  }
  FlushFolder(path);
  return 0;
}
