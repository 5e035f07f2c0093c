#include "tests/support/recording_browser.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

void WriteRecorderScript(const fs::path& script, const fs::path& record) {
  WriteFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record.string() +
                        "'; done\n");
  fs::permissions(script, fs::perms::owner_all, fs::perm_options::add);
}

void InstallRecordingBrowser(const fs::path& record) {
  const fs::path data = std::getenv("XDG_DATA_HOME"), config = std::getenv("XDG_CONFIG_HOME");
  const fs::path browser = data / "pelorn-test-browser";
  WriteRecorderScript(browser, record);
  WriteFile(data / "applications" / "pelorn-test-browser.desktop",
            "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + browser.string() +
                " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
  WriteFile(config / "mimeapps.list",
            "[Default Applications]\nx-scheme-handler/http=pelorn-test-browser.desktop\n"
            "x-scheme-handler/https=pelorn-test-browser.desktop\n");
}
