#pragma once
// Desktop tests: an Xvfb of the test program's own, and running the X tools that drive it.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

#include "tests/support/eventually.h"

// Starts Xvfb on a display number it picks itself (-displayfd) and points DISPLAY at it.
// Register with ::testing::AddGlobalTestEnvironment(new XvfbEnvironment).
class XvfbEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

 private:
  pid_t m_pid = -1;
};

// Starts Xvfb (a 1280 × 1024 screen unless `screen` says "WIDTHxHEIGHTxDEPTH") on a display
// number it picks itself and points DISPLAY at it; the server's process id, -1 when it did not
// start.
pid_t StartXvfb(const std::string& screen = "1280x1024x24");

// Runs a command line (no shell) to completion; returns its standard output.
std::string RunCommand(const std::string& command);

// The first shown window whose title matches the pattern (xdotool's --name); empty when none.
std::string VisibleWindowId(const std::string& titlePattern);

// A window's place on the screen and its size, as xdotool tells them.
struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;
};
WindowGeometry GetWindowGeometry(const std::string& windowId);

// Keys (xdotool's key names) and text as typed on the keyboard, then a wait for the screen to
// settle.
void PressKeys(const std::string& keys);
void TypeText(const std::string& text);

// The GTK file chooser titled exactly title: once it shows, path typed into its location entry,
// then Return until it goes (it may still be completing the name). False when it never showed or
// never went.
bool ChooseInGtkChooser(const std::string& title, const std::string& path);
// The same chooser opened on folder with every file of its list selected, left open for the
// caller to look at and confirm with Return. False when it never showed.
bool SelectEveryFileInGtkChooser(const std::string& title, const std::string& folder);
