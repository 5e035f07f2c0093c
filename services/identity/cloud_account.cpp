/*
 * Loads the account from its JSON file, or makes and saves one when the file does not exist.
 * FormatAccount and ParseAccount use the same four keys, so what is written at the first start can
 * be read at the next. A file that exists but cannot be used ends in an exception, not in a new
 * account.
 */
#include "services/identity/cloud_account.h"

#include <json/json.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "services/identity/secrets.h"
#include "services/store/file_io.h"

namespace {

std::optional<CloudAccount> ParseAccount(const std::string& text) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  if (!reader->parse(text.data(), text.data() + text.size(), &root, nullptr) || !root.isObject()) {
    return std::nullopt;
  }
  CloudAccount account;
  std::pair<const char*, std::string*> fields[] = {{"hwusername", &account.userName},
                                                   {"hwpassword", &account.password},
                                                   {"hwdomainname", &account.domainName},
                                                   {"hwregion", &account.region}};
  for (auto& [name, target] : fields) {
    // A missing key gives a null value here, which fails the string test like any wrong type.
    const Json::Value& value = root[name];
    if (!value.isString() || value.asString().empty()) return std::nullopt;
    *target = value.asString();
  }
  if (!IsValidRegion(account.region)) return std::nullopt;
  return account;
}

std::string FormatAccount(const CloudAccount& account) {
  Json::Value root(Json::objectValue);
  root["hwusername"] = account.userName;
  root["hwpassword"] = account.password;
  root["hwdomainname"] = account.domainName;
  root["hwregion"] = account.region;
  return root.toStyledString();
}

}  // namespace

// Accepts 1 to 63 characters with no hyphen at either end: cn-north-4 passes, while -north and
// CN-north-4 fail.
bool IsValidRegion(const std::string& region) {
  if (region.empty() || region.size() > 63) return false;
  for (char c : region) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return region.front() != '-' && region.back() != '-';
}

CloudAccount LoadOrCreateCloudAccount(const std::filesystem::path& folder) {
  std::filesystem::path path = folder / kCloudAccountFile;
  std::error_code error;
  // symlink_status does not follow links, so a link with a missing target counts as existing and
  // goes on to the read instead of being replaced by a new account. A status that cannot be had at
  // all also lands in this branch, so the error is tested before anything is written.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
    if (error && error != std::errc::no_such_file_or_directory) {
      throw std::runtime_error("cannot look at " + path.string() + ": " + error.message());
    }
    // 24 random bytes make a password of 48 hexadecimal digits.
    CloudAccount account{"pelorn-ocr", RandomHex(24), "pelorn-local", kDefaultRegion};
    WriteFileAtomically(path, FormatAccount(account), 0600);
    return account;
  }
  // Clients hold this password: a new one would lock every one of them out.
  std::optional<std::string> text = ReadWholeFile(path);
  if (!text) throw std::runtime_error("cannot read " + path.string());
  std::optional<CloudAccount> account = ParseAccount(*text);
  if (!account) {
    throw std::runtime_error(path.string() +
                             " is damaged: it needs the strings hwusername, hwpassword, "
                             "hwdomainname and a valid hwregion. Repair it, or move it away to "
                             "make a new account");
  }
  chmod(path.c_str(), 0600);
  return *account;
}
