/*
 * Reads a whole file into wide text and writes bytes to an owner-only file, through a raw
 * descriptor so the mode can be set before any text goes in.
 */
#include "client/account/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "kit/win/encoding.h"

std::wstring ReadTextFile(const std::wstring& path) {
  std::ifstream in(WideToAnsi(path), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return AnsiToWide(bytes.data(), bytes.size());
}

namespace {

// Closes the descriptor on each return of WriteTextFile; a failed open leaves -1, which is
// skipped.
struct FileDescriptor {
  int fd;
  ~FileDescriptor() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

bool WriteTextFile(const std::string& text, const std::wstring& path) {
  FileDescriptor file{open(WideToAnsi(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
  // An earlier file may have been created with wider rights.
  if (file.fd < 0 || fchmod(file.fd, 0600) != 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    // write may take fewer bytes than offered, so the next call starts at done.
    ssize_t n = write(file.fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}
