// The real PelornOCR program under Xvfb with a window manager and a tray host (a
// StatusNotifierWatcher on a private session bus that reads the item's menu over dbusmenu):
// the tray's menu, closing to the tray with the hot key still working, capturing, opening and
// quitting from the tray; the settings window changing the hot key and both options, kept across
// a restart. Screenshots of each window and state stay in the build folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "client/app/app_globals.h"
#include "client/app/user_choices.h"
#include "kit/ui/types.h"
#include "kit/win/encoding.h"
#include "tests/client/main/desktop_world.h"
#include "tests/support/child_process.h"
#include "tests/support/private_bus.h"
#include "tests/support/tray_watcher.h"
#include "tests/support/xvfb.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// In the main window's client area: the menu and close buttons; in the menu: "设置".
constexpr POINT kMenu{1047, 18}, kClose{1093, 18}, kSettingsEntry{52, 21};
// In the settings window: both options, the hot-key field and "确定".
constexpr POINT kRecognizeOption{170, 75}, kCopyOption{330, 75}, kHotKeyField{190, 109}, kSave{425, 372};

// Without a line break find gives npos, and substr then returns the whole text, so an empty output
// stays empty.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }
// xdotool prints one window id on each line and takes the name as a pattern; the anchors keep it
// from matching longer titles. The result is empty when no such window is visible, and the tests
// use that as their sign for hidden or closed.
std::string VisibleWindow(const std::string& name) {
  return FirstLine(RunCommand("xdotool search --onlyvisible --name ^" + name + "$"));
}
std::string MainWindow() { return VisibleWindow("PelornOCR文字识别"); }

// The point is relative to the window, so the window's place is asked for anew at each click. With
// the window at 100,50 kClose becomes 1193,68. The pause gives the program time to act on the
// click.
void ClickIn(const std::string& window, POINT p) {
  const WindowGeometry at = GetWindowGeometry(window);
  RunCommand("xdotool mousemove " + std::to_string(at.x + p.x) + " " + std::to_string(at.y + p.y) + " click 1");
  std::this_thread::sleep_for(200ms);
}

// The overlay of a capture shows; Escape ends it.
bool CaptureShowsAndIsCancelled(const std::string& shot) {
  if (!Eventually([] { return !VisibleWindow("ScreenShotWnd").empty(); }, 10s)) return false;
  std::this_thread::sleep_for(300ms);
  // The braces matter: with round ones the line would declare a variable called shot and take no
  // picture.
  Shot{shot};
  RunCommand("xdotool key Escape");
  return Eventually([] { return VisibleWindow("ScreenShotWnd").empty(); }, 10s);
}

// Both tests share one private bus and one tray watcher, while each test starts the program
// itself. The watcher has to be there before the program, because Start waits for the new item to
// register with it.
class TrayDesktop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fs::create_directories(g_home->path() / "bus");
    s_bus = StartPrivateBus(g_home->path() / "bus", g_home->path() / "bus-services");
    ASSERT_GT(s_bus, 0);
    s_watcher = std::make_unique<TrayWatcher>();
    ASSERT_TRUE(s_watcher->Owned());
    std::error_code ignored;
    // Choices left by an earlier run would change the hot key and the options that the tests
    // expect at the start. A file that does not exist is no error here.
    fs::remove(WideToUtf8(g_configPath), ignored);
  }
  static void TearDownTestSuite() {
    // The watcher goes before the bus it is connected to.
    s_watcher.reset();
    if (s_bus > 0) StopProgram(s_bus);
  }
  void TearDown() override {
    // A negative result means that the program is still running, as after a failed test. Tests
    // that have seen it exit set m_pid to -1, so that an old process number is not used again.
    if (m_pid > 0 && WaitForExit(m_pid, 0ms) < 0) StopProgram(m_pid);
  }
  void Start() {
    // The watcher is shared by all starts, so the new item is recognised by the list growing and
    // is then taken from its end.
    const std::size_t before = s_watcher->Items().size();
    m_pid = SpawnProgram({g_program.string()});
    ASSERT_GT(m_pid, 0);
    ASSERT_TRUE(Eventually([] { return !MainWindow().empty(); }, 20s)) << "the main window never showed";
    ASSERT_TRUE(Eventually([&] { return s_watcher->Items().size() > before; }, 10s)) << "no tray item registered";
    m_item = s_watcher->Items().back();
    std::this_thread::sleep_for(500ms);
  }
  // The tray entry with this label, clicked.
  bool PickInTray(const std::string& label) {
    for (const TrayWatcher::Entry& entry : s_watcher->Menu(m_item))
      if (entry.label == label) return s_watcher->Activate(m_item, entry.id);
    // Also reached when the menu could not be read and came back empty.
    return false;
  }
  std::string OpenSettings() {
    ClickIn(MainWindow(), kMenu);
    std::string menu, settings;
    // The condition stores the window's id while it waits, so the string is filled as soon as the
    // wait succeeds and stays empty if the window never shows.
    EXPECT_TRUE(Eventually([&] { return !(menu = VisibleWindow("MainMenuWnd")).empty(); }, 5s));
    ClickIn(menu, kSettingsEntry);
    EXPECT_TRUE(Eventually([&] { return !(settings = VisibleWindow("SettingsWnd")).empty(); }, 5s));
    std::this_thread::sleep_for(400ms);
    return settings;
  }

  static inline pid_t s_bus = -1;
  static inline std::unique_ptr<TrayWatcher> s_watcher;
  pid_t m_pid = -1;
  std::string m_item;
};

// Walks through one life of the program: closed to the tray, captured from by hot key and by menu,
// opened again and quit. Only the menu's last entry ends the process.
TEST_F(TrayDesktop, ClosingGoesToTheTrayWhereTheHotKeyAndTheMenuKeepWorking) {
  Start();
  std::vector<std::string> labels;
  for (const TrayWatcher::Entry& entry : s_watcher->Menu(m_item)) labels.push_back(entry.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"截图识别", "打开主窗口", "退出"}));
  EXPECT_EQ(s_watcher->Property(m_item, "Title"), WideToUtf8(g_productName));

  const std::string id = MainWindow();
  ClickIn(id, kClose);
  ASSERT_TRUE(Eventually([] { return MainWindow().empty(); }, 5s)) << "hidden to the tray";
  Shot("tray-1-hidden.png");
  EXPECT_LT(WaitForExit(m_pid, 500ms), 0) << "still running";

  RunCommand("xdotool key ctrl+2");
  EXPECT_TRUE(CaptureShowsAndIsCancelled("tray-2-hot-key-overlay.png")) << "the hot key works while hidden";
  // A capture may bring the main window back, so it is closed again if it shows; the next step has
  // to start from the hidden state too.
  if (!MainWindow().empty()) ClickIn(MainWindow(), kClose);
  ASSERT_TRUE(Eventually([] { return MainWindow().empty(); }, 5s));

  ASSERT_TRUE(PickInTray("截图识别"));
  EXPECT_TRUE(CaptureShowsAndIsCancelled("tray-3-menu-overlay.png"));
  if (!MainWindow().empty()) ClickIn(MainWindow(), kClose);
  ASSERT_TRUE(Eventually([] { return MainWindow().empty(); }, 5s));

  ASSERT_TRUE(PickInTray("打开主窗口"));
  EXPECT_TRUE(Eventually([] { return !MainWindow().empty(); }, 5s));
  Shot("tray-4-opened.png");
  ASSERT_TRUE(PickInTray("退出"));
  EXPECT_EQ(WaitForExit(m_pid, 10s), 0);
  m_pid = -1;
}

TEST_F(TrayDesktop, SettingsChangeTheHotKeyAndBothOptionsKeptAcrossARestart) {
  Start();
  std::string settings = OpenSettings();
  ASSERT_FALSE(settings.empty());
  Shot("settings-1-open.png");
  // Each click flips an option. Both are found off in the saved choices below, so they were on
  // when the window opened.
  ClickIn(settings, kRecognizeOption);
  ClickIn(settings, kCopyOption);
  ClickIn(settings, kHotKeyField);
  Shot("settings-2-listening.png");
  RunCommand("xdotool key ctrl+alt+q");
  std::this_thread::sleep_for(300ms);
  Shot("settings-3-changed.png");
  ClickIn(settings, kSave);
  ASSERT_TRUE(Eventually([] { return VisibleWindow("SettingsWnd").empty(); }, 5s));
  // Read from the file and not from the window, which shows that the choices were saved by the
  // time the window closed.
  const UserChoices kept = ReadUserChoices(g_configPath);
  EXPECT_FALSE(kept.recognizeAfterCapture);
  EXPECT_FALSE(kept.copyAfterRecognition);
  EXPECT_EQ(kept.hotKey, L"ctrl+alt+Q");

  RunCommand("xdotool key ctrl+alt+q");
  EXPECT_TRUE(CaptureShowsAndIsCancelled("settings-4-new-key-overlay.png")) << "grabbed at once";
  ASSERT_TRUE(Eventually([] { return !MainWindow().empty(); }, 5s));
  RunCommand("xdotool key ctrl+2");
  // There is no event to wait for when a key does nothing, so the test allows a full second before
  // it checks that no overlay came up.
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(VisibleWindow("ScreenShotWnd").empty()) << "ctrl+2 let go";

  // ctrl+2 chosen again, and another program takes it before "确定": refused in the window, which
  // stays. (A key another program holds already never reaches the field.)
  settings = OpenSettings();
  ClickIn(settings, kHotKeyField);
  RunCommand("xdotool key ctrl+2");
  const pid_t holder = SpawnProgram({PELORN_TESTS_DIR "/pelorn-hold-hot-key"});
  std::this_thread::sleep_for(500ms);
  // A negative result means that the holder is still running and so has the key. Had it ended, the
  // refusal tested next would prove nothing.
  ASSERT_LT(WaitForExit(holder, 0ms), 0) << "the holder could not take ctrl+2";
  ClickIn(settings, kSave);
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(VisibleWindow("SettingsWnd").empty()) << "a refused key keeps the window open";
  Shot("settings-3a-refused.png");
  RunCommand("xdotool key Escape");
  EXPECT_TRUE(Eventually([] { return VisibleWindow("SettingsWnd").empty(); }, 5s));
  StopProgram(holder);
  // The refused key must not have reached the file either.
  EXPECT_EQ(ReadUserChoices(g_configPath).hotKey, L"ctrl+alt+Q");
  RunCommand("xdotool key ctrl+alt+q");
  EXPECT_TRUE(CaptureShowsAndIsCancelled("settings-3b-kept-key-overlay.png")) << "the key before is held again";
  ASSERT_TRUE(Eventually([] { return !MainWindow().empty(); }, 5s));

  ASSERT_TRUE(PickInTray("退出"));
  EXPECT_EQ(WaitForExit(m_pid, 10s), 0);
  // The first process has exited by now, so m_pid and m_item can be overwritten with those of the
  // second.
  Start();
  RunCommand("xdotool key ctrl+alt+q");
  EXPECT_TRUE(CaptureShowsAndIsCancelled("settings-5-restarted-overlay.png")) << "the key kept across a restart";
  ASSERT_TRUE(Eventually([] { return !MainWindow().empty(); }, 5s));
  settings = OpenSettings();
  Shot("settings-6-restarted.png");
  RunCommand("xdotool key Escape");
  EXPECT_TRUE(Eventually([] { return VisibleWindow("SettingsWnd").empty(); }, 5s));
  ASSERT_TRUE(PickInTray("退出"));
  EXPECT_EQ(WaitForExit(m_pid, 10s), 0);
  m_pid = -1;
}

}  // namespace
