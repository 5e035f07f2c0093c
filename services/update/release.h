#pragma once
// The current release of one distribution channel: DATA/releases/<channel>/release.json with
// the installer beside it, e.g.
//   {"version": "1.0.4.0", "forced": false, "changes": ["..."], "installer": "PelornOCR_V1.0.4.0"}
// The file is read at every request, so a new release needs no restart.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

inline constexpr char kReleasesFolder[] = "releases";
inline constexpr char kReleaseFile[] = "release.json";

struct Release {
  std::string version;  // dotted decimal
  bool forced = false;
  std::vector<std::string> changes;  // change-log entries, without "`"
  std::filesystem::path installer;   // the installer file in the channel's folder
};

// Letters, digits, "_" and "-", 1 to 32 of them: a channel name that is safe as a folder name.
bool IsValidChannel(const std::string& channel);

// The channel's release; nothing with an empty error when the channel has none, nothing with a
// message when its file is broken.
std::optional<Release> LoadRelease(const std::filesystem::path& dataFolder,
                                   const std::string& channel, std::string& error);

// Compares dotted decimal versions (missing numbers count as 0): 1, 0 or -1, or nothing when
// either text is not such a version of at most 63 characters.
std::optional<int> CompareVersions(const std::string& a, const std::string& b);
