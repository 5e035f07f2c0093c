#include "client/tasks/own_results.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>

#include "client/app/app_globals.h"
#include "client/app/private_files.h"
#include "client/tasks/result_file.h"
#include "client/tasks/result_names.h"
#include "kit/win/encoding.h"

namespace {

// Far more than any folder holds results of one name; past it the folder is not usable.
constexpr int kMaxCandidates = 1000;

std::mutex g_lock;
// Result path -> picture path (narrow, absolute, normalised) of every result the client wrote,
// with the record file they came from.
std::map<std::string, std::string> g_owners;
std::string g_loadedFrom;
bool g_loaded = false;

std::string Key(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::absolute(path, ignored).lexically_normal().string();
}

std::string RecordPath() { return WideToAnsi(g_dataFolder) + "results"; }

// Entries are "result\0picture\0": no path holds a NUL byte.
void LoadRecord() {
  const std::string record = RecordPath();
  if (g_loaded && g_loadedFrom == record) return;
  g_owners.clear();
  g_loaded = true;
  g_loadedFrom = record;
  std::ifstream in(record, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t at = 0;
  for (;;) {
    const std::size_t resultEnd = bytes.find('\0', at);
    if (resultEnd == std::string::npos) break;
    const std::size_t pictureEnd = bytes.find('\0', resultEnd + 1);
    if (pictureEnd == std::string::npos) break;
    g_owners[bytes.substr(at, resultEnd - at)] = bytes.substr(resultEnd + 1, pictureEnd - resultEnd - 1);
    at = pictureEnd + 1;
  }
}

void Remember(const std::string& result, const std::string& picture) {
  g_owners[result] = picture;
  if (!MakePrivateFolder(g_dataFolder)) return;
  const int fd = open(g_loadedFrom.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string entry = result;
  entry += '\0';
  entry += picture;
  entry += '\0';
  const bool written = write(fd, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size());
  fchmod(fd, 0600);
  close(fd);
  (void)written;  // a lost entry only makes the next recognition of the picture pick a new name
}

}  // namespace

OwnResultWrite WriteOwnResult(const std::wstring& folder, const std::wstring& fileName,
                              const std::wstring& picture, const std::string& text,
                              const std::wstring& extension, int firstCandidate) {
  OwnResultWrite outcome;
  const std::string narrowFolder = WideToAnsi(folder);
  // A character the narrow set cannot hold would name another file. No folder: the current one.
  if (AnsiToWide(narrowFolder.data(), narrowFolder.size()) != folder || (narrowFolder.empty() && !folder.empty())) {
    outcome.error = EILSEQ;
    return outcome;
  }
  std::error_code created;
  if (!narrowFolder.empty()) std::filesystem::create_directories(narrowFolder, created);
  std::lock_guard<std::mutex> guard(g_lock);
  LoadRecord();
  const std::string owner = Key(WideToAnsi(picture));
  for (int n = firstCandidate; n < kMaxCandidates; ++n) {
    const std::wstring candidate = ResultNameCandidate(folder, fileName, n, extension);
    const std::string path = WideToAnsi(candidate);
    if (AnsiToWide(path.data(), path.size()) != candidate) {
      outcome.error = EILSEQ;
      return outcome;
    }
    const std::string key = Key(path);
    const auto recorded = g_owners.find(key);
    if (recorded != g_owners.end() && recorded->second != owner) continue;
    // The picture's own earlier result is replaced; any other file stays untouched.
    const bool own = recorded != g_owners.end();
    const int error = PlaceResultFile(path, text, own ? ResultPlacing::kReplace : ResultPlacing::kNewName);
    if (error == EEXIST || error == EISDIR || error == ENOTEMPTY) continue;
    if (error != 0) {
      // A folder that could not be made says why, not just that it is missing.
      outcome.error = error == ENOENT && created ? created.value() : error;
      return outcome;
    }
    // Only a whole result on disk is recorded as the client's own.
    if (!own) Remember(key, owner);
    outcome.path = candidate;
    return outcome;
  }
  outcome.error = EEXIST;
  return outcome;
}
