// Which monitor a window goes to: the one under the pointer for centring, the one it overlaps most
// for keeping it on the screen, the primary one (else the first) when neither tells; and the
// virtual screen around them all.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "kit/ui/monitors.h"

namespace {

// A wide primary monitor on the right, a smaller one on its left and one below it.
const std::vector<DesktopMonitor> kMonitors = {
    {{0, 200, 1280, 1224}, {0, 200, 1280, 1224}, 1, false},
    {{1280, 0, 3200, 1080}, {1280, 0, 3200, 1040}, 1, true},
    {{1280, 1080, 3200, 2160}, {1280, 1080, 3200, 2160}, 1, false},
};

TEST(Monitors, VirtualScreenHoldsThemAll) { EXPECT_EQ(VirtualScreen(kMonitors), (RECT{0, 0, 3200, 2160})); }

TEST(Monitors, ThePointersMonitorElseThePrimaryOne) {
  const struct {
    std::optional<POINT> pointer;
    int monitor;
  } cases[] = {
      {POINT{10, 300}, 0},   {POINT{1280, 0}, 1},   {POINT{3199, 2159}, 2},
      {POINT{100, 100}, 1},  // between monitors
      {std::nullopt, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.monitor);
    EXPECT_EQ(&MonitorAt(kMonitors, c.pointer), &kMonitors[static_cast<std::size_t>(c.monitor)]);
  }
  const std::vector<DesktopMonitor> nonePrimary = {kMonitors[0], kMonitors[2]};
  EXPECT_EQ(&MonitorAt(nonePrimary, std::nullopt), &nonePrimary[0]);
}

TEST(Monitors, AWindowBelongsToTheMonitorItCoversMost) {
  const struct {
    RECT window;
    std::optional<POINT> pointer;
    int monitor;
  } cases[] = {
      {{1000, 300, 1400, 600}, std::nullopt, 0},     // more on the left one
      {{1200, 300, 1600, 600}, std::nullopt, 1},     // more on the primary one
      {{1500, 900, 1700, 1400}, std::nullopt, 2},    // more on the one below
      {{100, 0, 300, 100}, POINT{2000, 1500}, 2},    // on none: the pointer's
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.monitor);
    EXPECT_EQ(&MonitorOf(kMonitors, c.window, c.pointer), &kMonitors[static_cast<std::size_t>(c.monitor)]);
  }
}

}  // namespace
