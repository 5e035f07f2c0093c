// The main window following its services to another port, headless, against a real
// pelornocr-server that restarts elsewhere and rewrites the settings file: a request that cannot
// connect reads the file again and goes where it now points, without a restart of the client.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "client/account/account_records.h"
#include "kit/ui/test_driver.h"
#include "kit/win/encoding.h"
#include "tests/client/main/main_test_env.h"
#include "tests/support/file_bytes.h"
#include "tests/support/text_picture.h"

namespace fs = std::filesystem;
using namespace maintest;
using namespace std::chrono_literals;

namespace {

TEST(MovedServices, TheNextRecognitionGoesWhereTheSettingsFileNowPoints) {
  std::unique_ptr<TestMainWnd> wnd = OpenMainWindow();
  ASSERT_TRUE(g_userInfo.signedIn);
  const fs::path picture = NewFolder("moved") / "moved.png";
  ASSERT_TRUE(RenderTextPicture(picture, {"Followed The Service"}));
  uitest::AnswerNextChooser({Utf8ToWide(picture.string())});
  ASSERT_TRUE(uitest::Click(*wnd, L"singleselectpicbtn"));

  const int before = Server().port();
  StopServer();
  StartServerElsewhere();
  ASSERT_NE(Server().port(), before);
  const std::wstring told = DialogShownWithin(
      [&] {
        ASSERT_TRUE(uitest::Click(*wnd, L"singleconvertbtn"));
        EXPECT_TRUE(uitest::WaitUntil([&] { return !wnd->SinglePage()->IsRecognising(); }, 60s));
      },
      1s);
  EXPECT_EQ(told, L"");
  EXPECT_EQ(uitest::GetText(*wnd, L"ocrtextarea"), L"Followed The Service");
  EXPECT_EQ(ReadFileBytes(picture.parent_path() / "moved.txt"), "Followed The Service\r\n");
  CloseMainWindow(wnd);
}

TEST(MovedServices, AClientStartedBeforeItsServicesSignsInOnceTheyComeUpElsewhere) {
  const int before = Server().port();
  StopServer();
  auto wnd = std::make_unique<TestMainWnd>();
  const std::wstring told = DialogShownWithin(
      [&] { ASSERT_NE(wnd->Create(nullptr, L"PelornOCR文字识别", UI_WNDSTYLE_FRAME, WS_EX_WINDOWEDGE), nullptr); },
      10s);
  EXPECT_EQ(told, L"无法连接识别服务…");
  EXPECT_FALSE(g_userInfo.signedIn);

  StartServerElsewhere();
  ASSERT_NE(Server().port(), before);
  // The saved sign-in is tried every 2 seconds.
  EXPECT_TRUE(uitest::WaitUntil([] { return g_userInfo.signedIn; }, 20s));
  EXPECT_TRUE(uitest::IsVisible(*wnd, L"nickname"));
  EXPECT_FALSE(uitest::IsVisible(*wnd, L"loginbtn"));
  CloseMainWindow(wnd);
}

}  // namespace
