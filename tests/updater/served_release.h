#pragma once
// A release that a test publishes on a real pelornocr-server's default channel and withdraws
// afterwards (a fresh server offers none): its version, one step newer than the build, and its
// installer, a script that records how it was run in the file named by its path followed by
// ".args".
#include <json/json.h>

#include <filesystem>
#include <functional>
#include <string>

class ServedRelease {
 public:
  // Publishes the release in the data folder of the server.
  explicit ServedRelease(const std::filesystem::path& dataFolder);
  // Withdraws it.
  ~ServedRelease();
  ServedRelease(const ServedRelease&) = delete;
  ServedRelease& operator=(const ServedRelease&) = delete;

  // The release's own version and installer script.
  const std::string& version() const { return m_version; }
  const std::string& script() const { return m_script; }
  const std::filesystem::path& installer() const { return m_installer; }
  // Offers this version instead (the installed one: no update is due).
  void SetVersion(const std::string& version);
  // Whether the update must be installed without asking.
  void SetForced(bool forced);
  // Replaces the installer's bytes; the service's next answer gives their digest.
  void WriteInstaller(const std::string& bytes);
  // Changes the installer's bytes, as if it were replaced after the check gave its digest.
  void ChangeInstaller();

 private:
  void Edit(const std::function<void(Json::Value&)>& change);

  std::filesystem::path m_channel;
  std::filesystem::path m_releaseFile;
  std::filesystem::path m_installer;
  std::string m_script;
  std::string m_version;
};
