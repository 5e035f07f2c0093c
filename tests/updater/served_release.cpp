/*
 * Publishes a release by writing an installer script and a release.json that names it into one
 * channel folder, and withdraws it by deleting that folder. The version and forced setters rewrite
 * the JSON through Edit, while the installer changers touch only the script's bytes and leave the
 * JSON as it was.
 */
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

// The build's version with its third number one higher.
std::string NextVersion() {
  std::istringstream in(PELORN_BUILD_VERSION);
  int major = 0, minor = 0, patch = 0;
  char dot = 0;
  in >> major >> dot >> minor >> dot >> patch;
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch + 1) + ".0";
}

}  // namespace

ServedRelease::ServedRelease(const fs::path& dataFolder)
    : m_channel(dataFolder / "releases" / "10001"),
      m_releaseFile(m_channel / "release.json"),
      m_script("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n"),
      m_version(NextVersion()) {
  // Thrown before anything is written; the destructor does not run after a failed constructor, so
  // the release already there stays untouched.
  if (fs::exists(m_releaseFile)) throw std::runtime_error("a release is published already");
  fs::create_directories(m_channel);
  m_installer = m_channel / ("PelornOCR_V" + m_version);
  Overwrite(m_installer, m_script);
  fs::permissions(m_installer, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  Json::Value release(Json::objectValue);
  release["version"] = m_version;
  release["forced"] = false;
  release["installer"] = m_installer.filename().string();
  for (const char* change : {"批量识别完成后可一键打开结果所在文件夹", "截图识别支持多块显示器",
                             "提升中英文混排文字的识别准确率", "修复部分图片旋转后无法识别的问题"})
    release["changes"].append(change);
  // Written last, so that it never names an installer that is not there yet.
  Overwrite(m_releaseFile, release.toStyledString());
}

ServedRelease::~ServedRelease() {
  std::error_code ignored;
  fs::remove_all(m_channel, ignored);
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
  // The added line is a shell comment, so the constructor's script would still do the same
  // although its bytes differ.
  Overwrite(m_installer, ReadFileBytes(m_installer) + "# changed\n");
}
