/*
 * Loads a channel's release from its JSON file and orders dotted version numbers. The channel name
 * is checked before it becomes part of a path, and the fields are checked before they are copied
 * into a Release. ParseVersion serves both sides: LoadRelease uses it to validate the version,
 * CompareVersions to get the numbers it compares.
 */
#include "services/update/release.h"

#include <json/json.h>

#include <algorithm>

#include "services/front/json_reply.h"
#include "services/store/file_io.h"
#include "services/update/served_file.h"

namespace {

// Splits the text into its numbers, so "1.0.4" gives {1, 0, 4}. The vector starts with one 0 that
// the first digits build on, and each dot appends another. A number may have at most 9 digits, so
// it stays below 1,000,000,000 and fits even a 32-bit unsigned long.
std::optional<std::vector<unsigned long>> ParseVersion(const std::string& text) {
  if (text.empty() || text.size() > 63 || text.front() == '.' || text.back() == '.') {
    return std::nullopt;
  }
  std::vector<unsigned long> numbers{0};
  std::size_t digits = 0;
  for (char c : text) {
    if (c == '.') {
      // No digits since the last dot means two dots in a row, as in "1..2"; dots at either end
      // were refused above.
      if (digits == 0) return std::nullopt;
      numbers.push_back(0);
      digits = 0;
    } else if (c >= '0' && c <= '9' && ++digits <= 9) {
      numbers.back() = numbers.back() * 10 + static_cast<unsigned long>(c - '0');
    } else {
      return std::nullopt;
    }
  }
  return numbers;
}

}  // namespace

bool IsValidChannel(const std::string& channel) {
  return !channel.empty() && channel.size() <= 32 &&
         std::all_of(channel.begin(), channel.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-';
         });
}

std::optional<Release> LoadRelease(const std::filesystem::path& dataFolder,
                                   const std::string& channel, std::string& error) {
  error.clear();
  // A bad channel name looks like a channel without a release: the error stays empty. A caller
  // that wants to tell them apart must call IsValidChannel itself, as the update check does.
  if (!IsValidChannel(channel)) return std::nullopt;
  const std::filesystem::path folder = dataFolder / kReleasesFolder / channel;
  const std::filesystem::path file = folder / kReleaseFile;
  std::error_code missing;
  // Having no release file is an ordinary state, so this returns before error receives any text.
  if (!std::filesystem::exists(file, missing)) return std::nullopt;

  error = file.string() + ": ";
  std::optional<std::string> text = ReadWholeFile(file);
  Json::Value root;
  if (!text || !ParseJsonObject(*text, root)) {
    error += "not a JSON object";
    return std::nullopt;
  }
  Release release;
  const Json::Value* version = StringAt(root, {"version"});
  const Json::Value* installer = StringAt(root, {"installer"});
  const Json::Value* forced = ValueAt(root, {"forced"});
  const Json::Value* changes = ValueAt(root, {"changes"});
  if (!version || !ParseVersion(version->asString())) {
    error += "\"version\" must be a dotted decimal version";
  } else if (!installer || !IsPlainFileName(installer->asString())) {
    error += "\"installer\" must be a plain file name";
  } else if (forced && !forced->isBool()) {
    error += "\"forced\" must be true or false";
  } else if (changes && !changes->isArray()) {
    error += "\"changes\" must be a list of texts";
  } else {
    release.version = version->asString();
    release.installer = folder / installer->asString();
    release.forced = forced && forced->asBool();
    // Without "changes" the loop runs over an empty array, so the list is optional.
    for (const Json::Value& entry : changes ? *changes : Json::Value(Json::arrayValue)) {
      // The backquote separates entries in the update log sent to the client, so one inside an
      // entry would split it in two.
      if (!entry.isString() || entry.asString().find('`') != std::string::npos) {
        error += "each change must be a text without \"`\"";
        return std::nullopt;
      }
      release.changes.push_back(entry.asString());
    }
    if (!std::filesystem::is_regular_file(release.installer, missing)) {
      error += "the installer " + release.installer.filename().string() + " is missing";
      return std::nullopt;
    }
    error.clear();
    return release;
  }
  return std::nullopt;
}

std::optional<int> CompareVersions(const std::string& a, const std::string& b) {
  std::optional<std::vector<unsigned long>> left = ParseVersion(a);
  std::optional<std::vector<unsigned long>> right = ParseVersion(b);
  if (!left || !right) return std::nullopt;
  std::size_t count = std::max(left->size(), right->size());
  left->resize(count, 0);
  right->resize(count, 0);
  return *left == *right ? 0 : *left > *right ? 1 : -1;
}
