// The message dialog, headless: every show operation's text, both forms, centring over the owner,
// modality, the result cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ui/common_dlg.h"
#include "client/ui/message_dialogs.h"
#include "kit/ui/test_driver.h"
#include "kit/ui/ui.h"
#include "kit/win/encoding.h"
#include "tests/client/ui/ui_test_env.h"

namespace {

using uitestenv::WhileDialogShown;

// A plain owner window at a given place and size.
class OwnerWnd : public CWindowWnd {
 public:
  const wchar_t* GetWindowClassName() const override { return L"OwnerWnd"; }
  HWND Make(int x, int y, int cx, int cy) {
    return Create(nullptr, L"owner", UI_WNDSTYLE_FRAME, 0, x, y, cx, cy);
  }
};

// What a shown dialog looks like, read inside its modal loop.
struct Seen {
  std::wstring title, text, button;
  // The starting values here and below are the opposite of what the tests expect, so a dialog that
  // was never looked at cannot pass by default.
  int page = -1;
  RECT rect;
  bool ownerEnabled = true;
  bool toolWindow = false;
  HWND hwnd = nullptr;
};

// Reads the dialog while it is up. The two forms have separately named title and text controls,
// which yesNo chooses between; the button text is always that of the one-button form. The owner is
// the window expected to be disabled, which need not be the one the dialog was asked for by.
Seen Look(HWND dlg, HWND owner, bool yesNo) {
  Seen seen;
  seen.hwnd = dlg;
  seen.title = uitest::GetText(dlg, yesNo ? L"msgyntitle" : L"msgtitle");
  seen.text = uitest::GetText(dlg, yesNo ? L"msgyntext" : L"msgtext");
  seen.button = uitest::GetText(dlg, L"msgconfirmbtn");
  // Without the tab control the page stays -1, which matches neither form.
  if (auto* tab = dynamic_cast<CTabLayoutUI*>(uitest::FindControl(dlg, L"commondlgTabModule")))
    seen.page = tab->GetCurSel();
  GetWindowRect(dlg, &seen.rect);
  seen.ownerEnabled = IsWindowEnabled(owner);
  seen.toolWindow = (GetWindowLongPtr(dlg, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
  return seen;
}

class CommonDlgTest : public ::testing::Test {
 protected:
  // The expected positions are computed from these numbers, so a change here has to be carried
  // into the tests below.
  void SetUp() override { ASSERT_NE(owner.Make(100, 60, 1120, 720), nullptr); }
  void TearDown() override {
    if (IsWindow(owner)) DestroyWindow(owner);
  }
  OwnerWnd owner;
};

TEST_F(CommonDlgTest, EveryMessageShowsItsTextUnderTheLayoutTitleCentredAndModal) {
  struct Case {
    // A plain function pointer. The hot-key messages take a second argument, so they are wrapped
    // in lambdas, which convert to this type only because they capture nothing.
    DialogAnswer (*show)(HWND);
    std::wstring text;
  };
  const std::vector<Case> cases = {
      {ShowUnsupportedFormatMessage, L"很抱歉，不支持该文件格式！"},
      {ShowDamagedFileMessage, L"很抱歉，该文件已损坏！"},
      {ShowFolderDropMessage, L"很抱歉，不支持拖入文件夹！"},
      {ShowOpenFailedMessage, L"打开失败，请尝试手动打开！"},
      {ShowListDoneMessage, L"当前列表已转换完成！"},
      {ShowRecognitionFailedMessage, L"识别失败！"},
      {[](HWND o) { return ShowHotKeyTakenMessage(o, L"ctrl + 2"); }, L"ctrl + 2 被占用！可点击截图页图片截图"},
      {[](HWND o) { return ShowHotKeyNotOfferedMessage(o, L"alt + Q"); }, L"桌面不支持 alt + Q！可点击截图页图片截图"},
      {ShowServicesUnreachableMessage, L"无法连接识别服务…"},
      {ShowTooManyFilesMessage, L"您添加的文件已超过上限，最多可添加100张！"},
      {ShowTaskRunningMessage, L"任务正在执行，请勿清空目录！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.text));
    Seen seen;
    // The show call blocks in its modal loop until the dialog closes, so the second callable does
    // the looking and the clicking from inside that loop. What it needs afterwards is copied into
    // seen, because the window is gone by then.
    const DialogAnswer result = WhileDialogShown([&] { return c.show(owner); },
                                        [&](HWND dlg) {
                                          seen = Look(dlg, owner, false);
                                          EXPECT_TRUE(uitest::Click(dlg, L"msgconfirmbtn"));
                                        });
    EXPECT_EQ(seen.text, c.text);
    EXPECT_EQ(seen.title, L"温馨提示");
    EXPECT_EQ(seen.button, L"确定");
    EXPECT_EQ(seen.page, 0);
    // Over the owner's client area at (100, 60), 1120 x 720.
    EXPECT_EQ(seen.rect.left, 100 + (1120 - 400) / 2);
    // (720 - 180) / 2 is 270, which puts the top at 330; in the same way the left edge is 100 +
    // 360 = 460.
    EXPECT_EQ(seen.rect.top, 60 + (720 - 180) / 2);
    EXPECT_EQ(seen.rect.Width(), 400);
    EXPECT_EQ(seen.rect.Height(), 180);
    EXPECT_FALSE(seen.ownerEnabled);
    EXPECT_TRUE(seen.toolWindow);
    EXPECT_EQ(result, DialogAnswer::kConfirm);
    // Once the call has returned, the dialog window must be destroyed and the owner usable again;
    // the two checks above describe the state while it was open.
    EXPECT_FALSE(IsWindow(seen.hwnd));
    EXPECT_TRUE(IsWindowEnabled(owner));
  }
}

TEST_F(CommonDlgTest, AGivenTitleReplacesTheLayoutTitle) {
  Seen seen;
  WhileDialogShown([&] { return ShowMessage(owner, L"提示", L"正文"); },
                   [&](HWND dlg) {
                     seen = Look(dlg, owner, false);
                     uitest::Click(dlg, L"msgconfirmbtn");
                   });
  EXPECT_EQ(seen.title, L"提示");
  EXPECT_EQ(seen.text, L"正文");
}

TEST_F(CommonDlgTest, TwoButtonFormShowsItsTextsAndReportsWhichButtonClosedIt) {
  struct Case {
    std::wstring title, expectedTitle, button;
    DialogAnswer result;
  };
  // An empty title falls back to the one in the layout, a given one replaces it. Between them the
  // rows press both buttons.
  const std::vector<Case> cases = {
      {L"", L"温馨提示", L"msgyncancelbtn", DialogAnswer::kCancel},
      {L"删除文件", L"删除文件", L"msgynconfirmbtn", DialogAnswer::kConfirm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.button));
    Seen seen;
    std::wstring cancelText, confirmText;
    // Starts as true so that the check below fails unless the callback really read the control as
    // hidden.
    bool oneButtonVisible = true;
    const DialogAnswer result = WhileDialogShown(
        [&] { return ShowYesNoMessage(owner, c.title, L"确定删除吗？", L"取消", L"删除"); },
        [&](HWND dlg) {
          seen = Look(dlg, owner, true);
          cancelText = uitest::GetText(dlg, L"msgyncancelbtn");
          confirmText = uitest::GetText(dlg, L"msgynconfirmbtn");
          oneButtonVisible = uitest::IsVisible(dlg, L"msgconfirmbtn");
          EXPECT_TRUE(uitest::Click(dlg, c.button));
        });
    EXPECT_EQ(seen.page, 1);
    EXPECT_FALSE(oneButtonVisible);
    EXPECT_EQ(seen.title, c.expectedTitle);
    EXPECT_EQ(seen.text, L"确定删除吗？");
    EXPECT_EQ(cancelText, L"取消");
    EXPECT_EQ(confirmText, L"删除");
    EXPECT_EQ(result, c.result);
  }
}

TEST_F(CommonDlgTest, DialogClosedAnotherWayReportsNeitherButton) {
  // These helpers return callbacks that run after the helper has returned, so they capture its
  // parameters by value; a reference would dangle.
  auto closeBy = [](UINT msg, WPARAM wParam) {
    return [msg, wParam](HWND dlg) { SendMessage(dlg, msg, wParam, 0); };
  };
  auto clickOn = [](const wchar_t* name) {
    return [name](HWND dlg) { EXPECT_TRUE(uitest::Click(dlg, name)); };
  };
  auto yesNo = [this] { return ShowYesNoMessage(owner, L"", L"继续吗？", L"取消", L"继续"); };
  auto message = [this] { return ShowRecognitionFailedMessage(owner); };

  // The order of these calls matters. A button answer comes right before a close by other means,
  // kCancel first and kConfirm later, so a result cell that is not reset between dialogs would
  // show up as a wrong answer.
  EXPECT_EQ(WhileDialogShown(yesNo, clickOn(L"msgyncancelbtn")), DialogAnswer::kCancel);
  EXPECT_EQ(WhileDialogShown(message, closeBy(WM_SYSCOMMAND, SC_CLOSE)), DialogAnswer::kClosed);  // Alt+F4
  EXPECT_EQ(WhileDialogShown(message, closeBy(WM_CLOSE, 0)), DialogAnswer::kClosed);
  EXPECT_EQ(WhileDialogShown(message, clickOn(L"msgconfirmbtn")), DialogAnswer::kConfirm);
  EXPECT_EQ(WhileDialogShown(yesNo, closeBy(WM_SYSCOMMAND, SC_CLOSE)), DialogAnswer::kClosed)
      << "never the answer of an earlier dialog";
  // Escape does not close it; a click on the text does not either.
  EXPECT_EQ(WhileDialogShown(yesNo,
                             [](HWND dlg) {
                               // Had the key or the click on the text closed the dialog, the
                               // visibility check would fail; the cancel button then ends the
                               // modal loop.
                               uitest::PressKey(dlg, VK_ESCAPE);
                               uitest::Click(dlg, L"msgyntext");
                               EXPECT_TRUE(IsWindowVisible(dlg));
                               EXPECT_TRUE(uitest::Click(dlg, L"msgyncancelbtn"));
                             }),
            DialogAnswer::kCancel);
}

TEST_F(CommonDlgTest, CentresOverTheOwnersClientAreaByIntegerHalves) {
  struct Case {
    int x, y, cx, cy;
  };
  // Odd differences round toward zero; an owner smaller than the dialog puts it up and left.
  for (const Case& c : std::vector<Case>{{37, 21, 1121, 721}, {500, 400, 300, 100}, {0, 0, 401, 181}}) {
    SCOPED_TRACE(c.cx);
    OwnerWnd small;
    ASSERT_NE(small.Make(c.x, c.y, c.cx, c.cy), nullptr);
    RECT rect{};
    WhileDialogShown([&] { return ShowListDoneMessage(small); },
                     [&](HWND dlg) {
                       GetWindowRect(dlg, &rect);
                       uitest::Click(dlg, L"msgconfirmbtn");
                     });
    // For the first case (1121 - 400) / 2 is 360, giving 397; for the second (300 - 400) / 2 is
    // -50, giving 450; for the third 1 / 2 is 0, so the edge stays at 0.
    EXPECT_EQ(rect.left, c.x + (c.cx - 400) / 2);
    EXPECT_EQ(rect.top, c.y + (c.cy - 180) / 2);
    EXPECT_EQ(rect.Width(), 400);
    // Each round has its own owner, destroyed while its C++ object is still in scope.
    DestroyWindow(small);
  }
}

TEST_F(CommonDlgTest, AskedForByAPageItCentresOverThePageAndBlocksTheMainWindow) {
  OwnerWnd page;
  // A child window 94 below the top of the owner's client area and 535 high, so centring over the
  // page and over the main window give different tops.
  ASSERT_NE(page.Create(owner, L"page", UI_WNDSTYLE_CHILD, 0, 0, 94, 1120, 535), nullptr);
  Seen seen;
  WhileDialogShown([&] { return ShowDamagedFileMessage(page); },
                   [&](HWND dlg) {
                     // Looks at the main window, not the page: disabling the page alone would
                     // leave the rest of the window open to clicks.
                     seen = Look(dlg, owner, false);
                     uitest::Click(dlg, L"msgconfirmbtn");
                   });
  EXPECT_EQ(seen.rect.left, 100 + (1120 - 400) / 2);
  // (535 - 180) / 2 rounds down to 177, so the top is 60 + 94 + 177 = 331, against 330 for the
  // main window.
  EXPECT_EQ(seen.rect.top, 60 + 94 + (535 - 180) / 2);
  EXPECT_FALSE(seen.ownerEnabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(CommonDlgTest, WithoutAnOwnerTheDialogStillRunsAndReports) {
  // With no owner there is no area to centre over, so only the answer is checked.
  EXPECT_EQ(WhileDialogShown([] { return ShowOpenFailedMessage(nullptr); },
                             [](HWND dlg) { uitest::Click(dlg, L"msgconfirmbtn"); }),
            DialogAnswer::kConfirm);
}

}  // namespace
