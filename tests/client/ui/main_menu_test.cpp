// The main menu, headless: its entries start the update program or open the product's pages in the
// default browser (a recording script here), and the menu hides after a click or on focus loss.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/app/app_globals.h"
#include "client/ui/main_menu_wnd.h"
#include "kit/ui/test_driver.h"
#include "kit/ui/ui.h"
#include "kit/win/encoding.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_browser.h"
#include "tests/client/ui/layout_wnd.h"
#include "tests/client/ui/ui_test_env.h"

namespace fs = std::filesystem;

namespace {

using uitestenv::OpenedAddresses;
using uitestenv::ProgramFolder;

class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(mainWnd.Create(nullptr, L"PelornOCR文字识别", UI_WNDSTYLE_FRAME, 0), nullptr);
    // Created hidden and owned by the main window, as the main window does.
    ASSERT_NE(menu.Create(mainWnd, L"MainMenuWnd", UI_WNDSTYLE_FRAME, 0), nullptr);
    ShowWindow(menu, SW_HIDE);
    fs::remove(updater);
    fs::remove(updaterRecord);
  }
  void TearDown() override {
    if (IsWindow(menu)) DestroyWindow(menu);
    if (IsWindow(mainWnd)) DestroyWindow(mainWnd);
    fs::remove(updater);
  }
  // What the menu button does: the menu at client point (961, 35) of the main window, shown.
  void OpenMenu() {
    POINT pt{961, 35};
    ClientToScreen(mainWnd, &pt);
    SetWindowPos(menu, nullptr, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(menu, SW_SHOW);
    ASSERT_TRUE(IsWindowVisible(menu));
    ASSERT_EQ(GetFocus(), menu.GetHWND());
  }

  LayoutWnd mainWnd{L"mainwnd.xml"};
  CMainMenuWnd menu;
  const fs::path updater = ProgramFolder() / "PelornOCRUpdate";
  const fs::path updaterRecord = ProgramFolder().parent_path() / "updater-ran";
};

TEST_F(MainMenuTest, TheSiteEntriesOpenTheirAddressesInTheDefaultBrowser) {
  struct Case {
    std::wstring control, text, address;
  };
  const std::vector<Case> cases = {
      {L"officialsitebtn", L"Pelorn官网", SiteRootUrl()},
      {L"aboutusbtn", L"关于我们", AboutPageUrl()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.control));
    OpenMenu();
    EXPECT_EQ(uitest::GetText(menu, c.control), c.text);
    const std::string expected = OpenedAddresses() + WideToUtf8(c.address) + "\n";
    ASSERT_TRUE(uitest::Click(menu, c.control));
    EXPECT_FALSE(IsWindowVisible(menu));
    EXPECT_TRUE(IsWindow(menu));
    EXPECT_TRUE(uitest::WaitUntil([&] { return OpenedAddresses() == expected; })) << OpenedAddresses();
  }
}

TEST_F(MainMenuTest, CheckUpdateStartsTheUpdateProgramForTheMenuOnlyWhenItExists) {
  const std::string opened = OpenedAddresses();
  OpenMenu();
  EXPECT_EQ(uitest::GetText(menu, L"checkupdatebtn"), L"检查更新");
  ASSERT_TRUE(uitest::Click(menu, L"checkupdatebtn"));  // no update program: only hides
  EXPECT_FALSE(IsWindowVisible(menu));

  WriteRecorderScript(updater, updaterRecord);
  ASSERT_EQ(WideToAnsi(g_updaterPath), updater.string());
  OpenMenu();
  ASSERT_TRUE(uitest::Click(menu, L"checkupdatebtn"));
  EXPECT_FALSE(IsWindowVisible(menu));
  EXPECT_TRUE(uitest::WaitUntil([&] { return ReadFileBytes(updaterRecord) == "-PLOCRMAINMENU\n"; }))
      << ReadFileBytes(updaterRecord);
  EXPECT_EQ(OpenedAddresses(), opened);
}

TEST_F(MainMenuTest, LosingTheFocusHidesTheMenuWithoutAnyAction) {
  WriteRecorderScript(updater, updaterRecord);
  const std::string opened = OpenedAddresses();

  OpenMenu();
  ASSERT_TRUE(uitest::Click(mainWnd, L"batchocropt"));  // a click outside the menu
  EXPECT_FALSE(IsWindowVisible(menu));

  OpenMenu();
  SetFocus(nullptr);  // another program took the focus
  EXPECT_FALSE(IsWindowVisible(menu));

  uitest::WaitUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(OpenedAddresses(), opened);
  EXPECT_EQ(ReadFileBytes(updaterRecord), "");
}

}  // namespace
