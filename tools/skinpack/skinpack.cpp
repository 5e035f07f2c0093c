// skinpack: packs skin files into a zip archive that is identical for identical inputs.
// Usage: skinpack OUT.zip ENTRY=FILE...   (entries are written in the order given)
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every entry gets this time stamp (2000-01-01 00:00:00) and these attributes, so that the archive
// depends on the file contents alone.
constexpr time_t kEntryTime = 946684800;
constexpr zip_uint32_t kEntryAttributes = 0100644u << 16;

struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

bool ReadWholeFile(const std::string& path, std::vector<char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "skinpack: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Fail("usage: skinpack OUT.zip ENTRY=FILE...");
  // libzip turns time stamps into DOS times in local time; fix the zone so the result is the same
  // everywhere.
  setenv("TZ", "UTC", 1);
  tzset();

  const std::string outPath = argv[1];
  std::remove(outPath.c_str());
  int error = 0;
  std::unique_ptr<zip_t, ZipCloser> archive(zip_open(outPath.c_str(), ZIP_CREATE | ZIP_EXCL, &error));
  if (!archive) return Fail("cannot create " + outPath);

  // The buffers must outlive zip_close, which reads them.
  std::vector<std::vector<char>> contents;
  contents.reserve(argc - 2);
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    const auto eq = argument.find('=');
    if (eq == std::string::npos || eq == 0) return Fail("bad entry '" + argument + "'");
    const std::string entry = argument.substr(0, eq);
    const std::string file = argument.substr(eq + 1);
    contents.emplace_back();
    if (!ReadWholeFile(file, contents.back())) return Fail("cannot read " + file);
    zip_source_t* source = zip_source_buffer(archive.get(), contents.back().data(),
                                             contents.back().size(), 0);
    if (!source) return Fail(zip_strerror(archive.get()));
    const zip_int64_t index = zip_file_add(archive.get(), entry.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      return Fail("cannot add " + entry + ": " + zip_strerror(archive.get()));
    }
    const auto at = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive.get(), at, ZIP_CM_DEFLATE, 9) != 0 ||
        zip_file_set_mtime(archive.get(), at, kEntryTime, 0) != 0 ||
        zip_file_set_external_attributes(archive.get(), at, 0, ZIP_OPSYS_UNIX, kEntryAttributes) != 0) {
      return Fail("cannot set up " + entry + ": " + zip_strerror(archive.get()));
    }
  }
  if (zip_close(archive.get()) != 0) return Fail("cannot write " + outPath + ": " + zip_strerror(archive.get()));
  archive.release();
  return 0;
}
