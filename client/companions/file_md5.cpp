#include "client/companions/file_md5.h"

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cwctype>
#include <vector>

#include "kit/win/encoding.h"

namespace {

// Large reads straight into the digest: a filter chain fed in small blocks runs at two thirds of
// the speed of the md5sum program on installers of tens of megabytes.
constexpr std::size_t kBlockBytes = 1 << 20;

struct FileDescriptor {
  int fd;
  ~FileDescriptor() {
    if (fd >= 0) close(fd);
  }
};

std::wstring Lower(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return text;
}

}  // namespace

std::wstring FileMd5Hex(const std::wstring& path) {
  FileDescriptor file{open(WideToAnsi(path).c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return {};
  CryptoPP::Weak1::MD5 md5;
  std::vector<CryptoPP::byte> block(kBlockBytes);
  for (;;) {
    const ssize_t n = read(file.fd, block.data(), block.size());
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {};  // a folder, or a read error
    md5.Update(block.data(), static_cast<std::size_t>(n));
  }
  CryptoPP::byte digest[CryptoPP::Weak1::MD5::DIGESTSIZE];
  md5.Final(digest);
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring hex;
  for (CryptoPP::byte b : digest) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

bool DigestMatches(const std::wstring& actual, const std::wstring& expected) {
  return !actual.empty() && !expected.empty() && Lower(actual) == Lower(expected);
}
