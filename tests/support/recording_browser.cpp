/*
 * Writes shell scripts that log their arguments and registers them by desktop entries and
 * mimeapps.list, where a desktop looks up its default applications. Both install functions share
 * one helper and differ only in name and types. The helper writes the script, then its desktop
 * entry, then the defaults that name the entry.
 */
#include "tests/support/recording_browser.h"

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A recorder script named name, the default application for the types; the defaults of earlier
// calls stay.
void InstallRecordingApp(const fs::path& record, const std::string& name, std::initializer_list<const char*> types) {
  const fs::path data = std::getenv("XDG_DATA_HOME"), config = std::getenv("XDG_CONFIG_HOME");
  const fs::path app = data / name;
  WriteRecorderScript(app, record);
  std::string typeList, defaults;
  // For http and https, typeList ends as "x-scheme-handler/http;x-scheme-handler/https;" and
  // defaults holds one "type=name.desktop" line for each.
  for (const char* type : types) {
    typeList += std::string(type) + ";";
    defaults += std::string(type) + "=" + name + ".desktop\n";
  }
  WriteFile(data / "applications" / (name + ".desktop"),
            "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + app.string() + " %u\nMimeType=" +
                typeList + "\n");
  const fs::path list = config / "mimeapps.list";
  // The section heading is written only when the list is new; later calls append under it, so
  // browser and text viewer can be installed together.
  if (!fs::exists(list)) WriteFile(list, "[Default Applications]\n");
  std::ofstream(list, std::ios::binary | std::ios::app) << defaults;
}

}  // namespace

void WriteRecorderScript(const fs::path& script, const fs::path& record) {
  WriteFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record.string() +
                        "'; done\n");
  fs::permissions(script, fs::perms::owner_all, fs::perm_options::add);
}

void InstallRecordingBrowser(const fs::path& record) {
  InstallRecordingApp(record, "pelorn-test-browser", {"x-scheme-handler/http", "x-scheme-handler/https"});
}

void InstallRecordingTextViewer(const fs::path& record) {
  InstallRecordingApp(record, "pelorn-test-text-viewer", {"text/plain"});
}
