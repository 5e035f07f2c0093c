#pragma once
// The one cloud account the identity service accepts, kept in DIR/cloud-account.json.
#include <filesystem>
#include <string>

struct CloudAccount {
  std::string userName;    // hwusername
  std::string password;    // hwpassword
  std::string domainName;  // hwdomainname
  std::string region;      // hwregion
};

inline constexpr char kCloudAccountFile[] = "cloud-account.json";
inline constexpr char kDefaultRegion[] = "cn-north-4";

// Reads the account file of folder; when there is none, makes a new account with a random
// password and writes it (mode 0600). Throws std::runtime_error naming the file when it cannot
// be read or is damaged: an existing password is never replaced.
CloudAccount LoadOrCreateCloudAccount(const std::filesystem::path& folder);
// Region names end up in host names and certificates: lower-case letters, digits and "-".
bool IsValidRegion(const std::string& region);
