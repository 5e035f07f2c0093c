// The settings window from the main menu: what it shows of config.ini, the hot key it takes from
// the keyboard and grabs at once (or says is taken), the choices kept for the next start, and
// cancelling.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "client/app/app_globals.h"
#include "client/app/user_choices.h"
#include "kit/ui/test_driver.h"
#include "kit/win/encoding.h"
#include "tests/client/main/main_test_env.h"
#include "tests/support/file_bytes.h"

namespace fs = std::filesystem;
using namespace maintest;
using namespace std::chrono_literals;

namespace {

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ignored;
    fs::remove(WideToUtf8(g_configPath), ignored);
    wnd = OpenMainWindow();
    ASSERT_TRUE(wnd && IsWindow(*wnd));
  }
  void TearDown() override {
    uitest::DropModalActions();
    CloseMainWindow(wnd);
  }
  // Opens the settings window from the menu and runs act in it.
  void InSettings(const std::function<void(HWND)>& act) {
    bool shown = false;
    uitest::OnNextModal([&](HWND settings) {
      shown = true;
      act(settings);
    });
    ASSERT_TRUE(uitest::Click(*wnd, L"menubtn"));
    ASSERT_TRUE(uitest::Click(*wnd->Menu(), L"settingsbtn"));
    uitest::ServePostedMessages();
    ASSERT_TRUE(shown) << "the settings window showed";
    EXPECT_FALSE(IsWindowVisible(*wnd->Menu()));
  }

  std::unique_ptr<TestMainWnd> wnd;
};

// Whether the main window holds the hot key: pressing it starts a capture, which Escape ends.
bool Holds(UINT modifiers, UINT virtualKey) {
  bool captured = false;
  uitest::OnNextModal([&](HWND overlay) {
    captured = true;
    uitest::PressKey(overlay, VK_ESCAPE);
  });
  const bool delivered = uitest::PressHotKey(modifiers, virtualKey);
  uitest::ServePostedMessages();
  uitest::DropModalActions();
  return delivered && captured;
}

TEST_F(Settings, ShowsTheDefaultsAndKeepsWhatIsChosenForTheNextStart) {
  InSettings([](HWND s) {
    EXPECT_EQ(GetWindowText(s), L"SettingsWnd");
    EXPECT_TRUE(uitest::IsSelected(s, L"recognizeaftercapture"));
    EXPECT_TRUE(uitest::IsSelected(s, L"copyafterrecognition"));
    EXPECT_EQ(uitest::GetText(s, L"hotkeyfield"), L"ctrl + 2");
    EXPECT_TRUE(uitest::IsSelected(s, L"lang-auto"));
    EXPECT_TRUE(uitest::IsSelected(s, L"closetotray"));
    EXPECT_TRUE(uitest::Click(s, L"recognizeaftercapture"));
    EXPECT_TRUE(uitest::Click(s, L"copyafterrecognition"));
    EXPECT_TRUE(uitest::Select(s, L"lang-ja"));
    EXPECT_TRUE(uitest::Select(s, L"closequit"));
    // The field listens after a click; a key without ctrl, alt or super is no hot key.
    EXPECT_TRUE(uitest::Click(s, L"hotkeyfield"));
    EXPECT_EQ(uitest::GetText(s, L"hotkeyfield"), L"请按下快捷键");
    uitest::PressKey(s, 'Q', MOD_SHIFT);
    EXPECT_EQ(uitest::GetText(s, L"hotkeyfield"), L"请按下快捷键");
    uitest::PressKey(s, 'Q', MOD_CONTROL | MOD_ALT);
    EXPECT_EQ(uitest::GetText(s, L"hotkeyfield"), L"ctrl + alt + Q");
    EXPECT_TRUE(uitest::Click(s, L"savebtn"));
  });
  // Grabbed at once, and ctrl+2 let go.
  EXPECT_TRUE(Holds(MOD_CONTROL | MOD_ALT, 'Q'));
  EXPECT_FALSE(Holds(MOD_CONTROL, '2'));
  const UserChoices kept = ReadUserChoices(g_configPath);
  EXPECT_FALSE(kept.recognizeAfterCapture);
  EXPECT_FALSE(kept.copyAfterRecognition);
  EXPECT_EQ(kept.hotKey, L"ctrl+alt+Q");
  EXPECT_EQ(kept.language, L"ja");
  EXPECT_EQ(kept.closeAction, CloseAction::kQuit);

  // The next start takes them up.
  CloseMainWindow(wnd);
  wnd = OpenMainWindow();
  EXPECT_TRUE(Holds(MOD_CONTROL | MOD_ALT, 'Q'));
  InSettings([](HWND s) {
    EXPECT_FALSE(uitest::IsSelected(s, L"recognizeaftercapture"));
    EXPECT_EQ(uitest::GetText(s, L"hotkeyfield"), L"ctrl + alt + Q");
    EXPECT_TRUE(uitest::IsSelected(s, L"lang-ja"));
    EXPECT_FALSE(uitest::IsSelected(s, L"lang-auto"));
    EXPECT_TRUE(uitest::IsSelected(s, L"closequit"));
    EXPECT_TRUE(uitest::Click(s, L"cancelbtn"));
  });
  EXPECT_TRUE(Holds(MOD_CONTROL | MOD_ALT, 'Q')) << "cancelling keeps the key held";
}

TEST_F(Settings, TheBatchOutputIsOneChoiceWithTheBatchPage) {
  BatchOCRWnd* batch = wnd->BatchPage();
  ASSERT_NE(batch, nullptr);
  InSettings([](HWND s) {
    EXPECT_TRUE(uitest::IsSelected(s, L"output-txt"));
    EXPECT_TRUE(uitest::Select(s, L"output-both"));
    EXPECT_TRUE(uitest::Click(s, L"savebtn"));
  });
  EXPECT_EQ(batch->Output(), BatchOutput::kTextAndPdf);
  EXPECT_TRUE(uitest::IsSelected(*batch, L"bothresultradio"));
  EXPECT_EQ(ReadUserChoices(g_configPath).batchOutput, BatchOutput::kTextAndPdf);

  // Chosen on the page: kept at once, and the settings window shows it.
  ASSERT_TRUE(uitest::Select(*wnd, L"batchocropt"));
  EXPECT_TRUE(uitest::Click(*batch, L"pdfresultradio"));
  EXPECT_EQ(ReadUserChoices(g_configPath).batchOutput, BatchOutput::kPdf);
  InSettings([](HWND s) {
    EXPECT_TRUE(uitest::IsSelected(s, L"output-pdf"));
    EXPECT_TRUE(uitest::Click(s, L"savebtn"));
  });
  EXPECT_EQ(ReadUserChoices(g_configPath).batchOutput, BatchOutput::kPdf) << "not undone by the window";

  CloseMainWindow(wnd);
  wnd = OpenMainWindow();
  EXPECT_EQ(wnd->BatchPage()->Output(), BatchOutput::kPdf);
  EXPECT_TRUE(uitest::IsSelected(*wnd->BatchPage(), L"pdfresultradio"));
}

TEST_F(Settings, AKeyHeldElsewhereIsRefusedInTheWindowAndNothingIsKept) {
  uitest::HoldHotKeyElsewhere(MOD_CONTROL, 'E', true);
  InSettings([](HWND s) {
    EXPECT_FALSE(uitest::IsVisible(s, L"hotkeyerror"));
    EXPECT_TRUE(uitest::Click(s, L"hotkeyfield"));
    uitest::PressKey(s, 'E', MOD_CONTROL);
    EXPECT_TRUE(uitest::Click(s, L"savebtn"));
    EXPECT_TRUE(IsWindowVisible(s)) << "still open";
    EXPECT_TRUE(uitest::IsVisible(s, L"hotkeyerror"));
    EXPECT_EQ(uitest::GetText(s, L"hotkeyerror"), L"ctrl + E 被占用，请换一个组合键");
    // Escape while listening only stops the listening; then it closes the window.
    EXPECT_TRUE(uitest::Click(s, L"hotkeyfield"));
    uitest::PressKey(s, VK_ESCAPE);
    EXPECT_TRUE(IsWindowVisible(s));
    EXPECT_EQ(uitest::GetText(s, L"hotkeyfield"), L"ctrl + E");
    EXPECT_TRUE(uitest::Click(s, L"hotkeyfield"));
    uitest::PressKey(s, 'R', MOD_CONTROL);
    EXPECT_FALSE(uitest::IsVisible(s, L"hotkeyerror")) << "a new key clears the complaint";
    uitest::PressKey(s, VK_ESCAPE);
  });
  uitest::HoldHotKeyElsewhere(MOD_CONTROL, 'E', false);
  EXPECT_FALSE(fs::exists(WideToUtf8(g_configPath))) << "nothing written";
  EXPECT_TRUE(Holds(MOD_CONTROL, '2')) << "the key before is held again";
}

TEST_F(Settings, AnUnwritableFileIsToldAndTheWindowStays) {
  fs::create_directories(WideToUtf8(g_configPath));  // a folder where the file should be
  InSettings([](HWND s) {
    EXPECT_TRUE(uitest::Click(s, L"recognizeaftercapture"));
    EXPECT_TRUE(uitest::Click(s, L"savebtn"));
    EXPECT_TRUE(IsWindowVisible(s));
    EXPECT_EQ(uitest::GetText(s, L"hotkeyerror"), L"设置未能保存：无法写入 config.ini");
    EXPECT_TRUE(uitest::Click(s, L"closebtn"));
  });
  fs::remove(WideToUtf8(g_configPath));
  EXPECT_TRUE(wnd->Choices().recognizeAfterCapture);
}

}  // namespace
