#include "kit/win/shown_mark.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "kit/win/single_instance.h"

namespace {

int OpenMarkFile(const std::string& name) {
  return open(RuntimePathFor(name, ".shown").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

}  // namespace

ShownMark::ShownMark(const std::string& name) : m_fd(OpenMarkFile(name)) {
  if (m_fd < 0) return;
  while (flock(m_fd, LOCK_SH) != 0 && errno == EINTR) {
  }
}

ShownMark::~ShownMark() {
  if (m_fd >= 0) close(m_fd);
}

void WaitUntilNoMarkShown(const std::string& name) {
  const int fd = OpenMarkFile(name);
  if (fd < 0) return;
  // The exclusive lock is granted once every shared one has gone; it is let go at once.
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  close(fd);
}
