/*
 * Finds what is needed to run the worker: its folder is looked for relative to the running
 * executable, then node along the PATH. The checks run in that order and stop at the first
 * failure, so why names one missing thing at a time. The files are only looked at and nothing is
 * started, so a found installation can still fail when its workers start.
 */
#include "services/ppocr_install.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "";
  while (!folders.empty()) {
    // The last folder has no colon after it: find gives npos, cut back to the remaining length.
    // Empty entries are skipped, so "/a::/b" tries /a and then /b, not the current directory.
    std::size_t end = std::min(folders.find(':'), folders.size());
    fs::path candidate = fs::path(folders.substr(0, end)) / program;
    if (end > 0 && access(candidate.c_str(), X_OK) == 0) return candidate;
    folders.remove_prefix(std::min(end + 1, folders.size()));
  }
  return std::nullopt;
}

}  // namespace

std::optional<PpocrInstall> FindPpocrWorker(std::string& why) {
  std::error_code error;
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    why = "the server's own folder cannot be told";
    return std::nullopt;
  }
  // Installed beside the program (its native parts are this machine's), or where the build
  // puts it.
  const fs::path beside = program.parent_path() / "ppocr";
  const fs::path built =
      program.parent_path().parent_path() / "share" / "pelornocr-server" / "ppocr";
  // When neither folder exists, built is taken, so the message below names that one.
  const fs::path folder = fs::is_directory(beside) ? beside : built;
  PpocrInstall install{.node = {}, .script = folder / "worker.mjs"};
  if (!fs::is_regular_file(install.script) ||
      !fs::is_directory(folder / "node_modules" / "@gutenye" / "ocr-node")) {
    why = "the PP-OCR worker is not installed in " + folder.string();
    return std::nullopt;
  }
  std::optional<fs::path> node = OnPath("node");
  if (!node) {
    why = "node is not on the PATH";
    return std::nullopt;
  }
  install.node = *node;
  return install;
}
