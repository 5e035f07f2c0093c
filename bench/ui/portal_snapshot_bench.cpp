// The snapshot of the screen through the real desktop portal on a Wayland desktop of its own
// (sway on a 1920 × 1080 headless output with XWayland, xdg-desktop-portal with its wlr backend,
// the toolkit on XWayland): the first snapshot, which activates the portal and its backend, then
// the median of several; against grim alone, which the wlr backend runs for each.
// Usage: portal_snapshot_bench   (needs what a SwayDesktop needs)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/timing.h"
#include "kit/ui/screen_snapshot.h"
#include "kit/ui/ui.h"
#include "tests/support/private_home.h"
#include "tests/support/sway_desktop.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kRuns = 9;

bool Snapshot() { return TakeScreenSnapshot().picture != nullptr; }

}  // namespace

int main() {
  if (const std::string missing = SwayDesktop::Missing(); !missing.empty()) {
    std::fprintf(stderr, "no Wayland desktop here: %s is missing\n", missing.c_str());
    return 1;
  }
  TempFolder home("pelorn-portal-bench");
  UsePrivateHome(home.path());
  setenv("NO_AT_BRIDGE", "1", 1);
  SwayDesktop desktop(1920, 1080, "");
  if (!desktop.error().empty()) {
    std::fprintf(stderr, "%s\n", desktop.error().c_str());
    return 1;
  }
  if (!InitUI(UiBackendKind::Gtk)) return 1;
  const double first = benchtiming::Seconds(Snapshot);
  std::vector<double> portal, grim;
  const std::string picture = (home.path() / "grim.png").string();
  for (int i = 0; i < kRuns; ++i) {
    portal.push_back(benchtiming::Seconds(Snapshot));
    grim.push_back(benchtiming::Seconds([&] { return benchtiming::RunQuietly({"grim", picture}) == 0; }));
  }
  std::printf("first snapshot through the portal: %.0f ms\n", first * 1000);
  std::printf("snapshot through the portal: %.0f ms (median of %d)\n", benchtiming::Median(portal) * 1000, kRuns);
  std::printf("grim alone: %.0f ms (median of %d)\n", benchtiming::Median(grim) * 1000, kRuns);
  return 0;
}
