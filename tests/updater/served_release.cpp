#include "tests/updater/served_release.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/file_bytes.h"

namespace fs = std::filesystem;

namespace {

// Replaces the bytes in place, so the file keeps its mode.
void Overwrite(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

ServedRelease::ServedRelease(const fs::path& dataFolder)
    : m_releaseFile(dataFolder / "releases" / "10001" / "release.json") {
  m_originalRelease = ReadFileBytes(m_releaseFile);
  Json::Value release;
  std::istringstream(m_originalRelease) >> release;
  m_version = release["version"].asString();
  m_installer = m_releaseFile.parent_path() / release["installer"].asString();
  m_originalInstaller = ReadFileBytes(m_installer);
  if (m_version.empty() || m_originalInstaller.find("#!/bin/sh") != 0)
    throw std::runtime_error("the server offers no sample release");
}

ServedRelease::~ServedRelease() {
  Overwrite(m_releaseFile, m_originalRelease);
  Overwrite(m_installer, m_originalInstaller);
}

void ServedRelease::SetVersion(const std::string& version) {
  Edit([&](Json::Value& release) { release["version"] = version; });
}

void ServedRelease::SetForced(bool forced) {
  Edit([&](Json::Value& release) { release["forced"] = forced; });
}

void ServedRelease::Edit(const std::function<void(Json::Value&)>& change) {
  Json::Value release;
  std::istringstream(ReadFileBytes(m_releaseFile)) >> release;
  change(release);
  Overwrite(m_releaseFile, release.toStyledString());
}

void ServedRelease::WriteInstaller(const std::string& bytes) { Overwrite(m_installer, bytes); }

void ServedRelease::ChangeInstaller() {
  Overwrite(m_installer, ReadFileBytes(m_installer) + "# changed\n");
}
