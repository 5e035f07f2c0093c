/*
 * Checks the names of downloadable files, computes their MD5 digests and streams them over HTTP.
 * Digesting and streaming both work in pieces of at most kChunkBytes, so a large installer is
 * never held in memory whole. ServeFile settles the error replies first and then leaves the body
 * to a content provider that httplib calls for one piece after another.
 */
#include "services/update/served_file.h"

#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// httplib answers a range that starts past the end of a streamed file with 206 and nothing.
bool RangesFit(const httplib::Request& req, std::uintmax_t size) {
  for (const auto& [first, last] : req.ranges) {
    // httplib marks a missing first or last position with -1. For a file of 1000 bytes, "0-99"
    // fits, "1000-" does not, and "-500", the last 500 bytes, arrives as first -1 and last 500 and
    // fits. An empty file fits no range.
    bool fits = first >= 0 ? static_cast<std::uintmax_t>(first) < size : last > 0 && size > 0;
    if (!fits) return false;
  }
  return true;
}

}  // namespace

bool IsPlainFileName(const std::string& name) {
  // Refusing a leading dot rules out "." and ".." as well as hidden files.
  return !name.empty() && name.size() <= 100 && name[0] != '.' &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-';
         });
}

std::optional<std::string> FileMd5Hex(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
  if (!in || !context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) {
    return std::nullopt;
  }
  std::vector<char> chunk(kChunkBytes);
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    // The last read usually comes up short and sets the stream's fail state, yet its bytes still
    // count; the loop ends only after they are digested. An empty file gives the digest of no
    // bytes.
    if (in.gcount() > 0 &&
        EVP_DigestUpdate(context.get(), chunk.data(), static_cast<std::size_t>(in.gcount())) != 1) {
      return std::nullopt;
    }
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // Reaching the end of the file also stops the loop, so bad() is what tells a real read error
  // from a normal end.
  if (in.bad() || EVP_DigestFinal_ex(context.get(), digest, &size) != 1) return std::nullopt;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    // The high four bits come first: 0x3f becomes "3" and then "f".
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 15];
  }
  return hex;
}

void ServeFile(const httplib::Request& req, httplib::Response& res,
               const std::filesystem::path& path) {
  std::error_code error;
  // The provider runs after this function has returned, so its lambda shares ownership of the
  // stream and keeps it open until the transfer is done.
  auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
  std::uintmax_t size = std::filesystem::file_size(path, error);
  if (!std::filesystem::is_regular_file(path, error) || error || !*file) {
    res.status = 404;
    res.set_content("not found\n", "text/plain; charset=utf-8");
    return;
  }
  // One range is served; more than one would let a short request ask for the file many times
  // over, so the whole file is the answer. The request is the server's own object, lent as const.
  if (req.ranges.size() > 1) const_cast<httplib::Request&>(req).ranges.clear();
  if (!RangesFit(req, size)) {
    res.status = 416;
    res.set_header("Content-Range", "bytes */" + std::to_string(size));
    return;
  }
  // The name stands in quotes unescaped, which relies on callers passing paths whose names
  // satisfied IsPlainFileName.
  res.set_header("Content-Disposition",
                 "attachment; filename=\"" + path.filename().string() + "\"");
  res.set_content_provider(static_cast<std::size_t>(size), "application/octet-stream",
                           [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             // A call may send less than length; httplib then asks again from the
                             // new offset. 150000 bytes go out as 65536, 65536 and 18928.
                             std::vector<char> chunk(std::min(length, kChunkBytes));
                             // A read that hit the end leaves the stream in a failed state, in
                             // which seekg would do nothing.
                             file->clear();
                             file->seekg(static_cast<std::streamoff>(offset));
                             file->read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                             if (file->gcount() <= 0)
                               return false;  // the file shrank under us: end the transfer
                             return sink.write(chunk.data(),
                                               static_cast<std::size_t>(file->gcount()));
                           });
}
