/*
 * Shows the client's message boxes and reports how they were closed. Each function here ends in
 * RunDialog, which creates a CommonDlg, lets the caller's function fill in the one-button or
 * two-button form, centres it and runs it modally. The fixed messages only supply their text to
 * ShowMessage.
 */
#include "client/ui/message_dialogs.h"

#include <functional>
#include <memory>

#include "client/app/dialog_mark.h"
#include "client/ui/common_dlg.h"
#include "kit/win/shown_mark.h"

namespace {

// Any result other than IDOK and IDCANCEL counts as closed, so a caller that acts only on kConfirm
// does nothing then.
DialogAnswer AnswerOf(UINT closeResult) {
  if (closeResult == IDOK) return DialogAnswer::kConfirm;
  return closeResult == IDCANCEL ? DialogAnswer::kCancel : DialogAnswer::kClosed;
}

DialogAnswer RunDialog(HWND owner, const std::function<void(CommonDlg&)>& fill) {
  auto dlg = std::make_unique<CommonDlg>();
  if (!dlg->Create(owner, L"CommonDlg", UI_WNDSTYLE_DIALOG, WS_EX_WINDOWEDGE)) return DialogAnswer::kClosed;
  dlg->SetOwner(owner);
  // Filling comes after Create, because the setters write to controls looked up when the window is
  // set up, and before centring, because a long text makes the dialog grow.
  fill(*dlg);
  dlg->CenterOverOwner();
  // Set only once the dialog exists, and held until ShowModal returns.
  const ShownMark mark(kDialogMarkName);
  return AnswerOf(dlg->ShowModal());
}

}  // namespace

DialogAnswer ShowMessage(HWND owner, const std::wstring& title, const std::wstring& text) {
  // Capturing by reference is enough: fill runs before RunDialog returns.
  return RunDialog(owner, [&](CommonDlg& dlg) { dlg.SetMessage(title, text); });
}

DialogAnswer ShowYesNoMessage(HWND owner, const std::wstring& title, const std::wstring& text,
                     const std::wstring& cancelText, const std::wstring& confirmText) {
  return RunDialog(owner, [&](CommonDlg& dlg) { dlg.SetYesNoMessage(title, text, cancelText, confirmText); });
}

// The empty title leaves the layout's own title in place, here and in the messages below.
DialogAnswer ShowUnsupportedFormatMessage(HWND owner) { return ShowMessage(owner, L"", L"很抱歉，不支持该文件格式！"); }
DialogAnswer ShowDamagedFileMessage(HWND owner) { return ShowMessage(owner, L"", L"很抱歉，该文件已损坏！"); }
DialogAnswer ShowFolderDropMessage(HWND owner) { return ShowMessage(owner, L"", L"很抱歉，不支持拖入文件夹！"); }
DialogAnswer ShowOpenFailedMessage(HWND owner) { return ShowMessage(owner, L"", L"打开失败，请尝试手动打开！"); }
DialogAnswer ShowListDoneMessage(HWND owner) { return ShowMessage(owner, L"", L"当前列表已转换完成！"); }
DialogAnswer ShowRecognitionFailedMessage(HWND owner) { return ShowMessage(owner, L"", L"识别失败！"); }
DialogAnswer ShowHotKeyTakenMessage(HWND owner, const std::wstring& keyText) {
  return ShowMessage(owner, L"", keyText + L" 被占用！可点击截图页图片截图");
}
DialogAnswer ShowHotKeyNotOfferedMessage(HWND owner, const std::wstring& keyText) {
  return ShowMessage(owner, L"", L"桌面不支持 " + keyText + L"！可点击截图页图片截图");
}
DialogAnswer ShowServicesUnreachableMessage(HWND owner) {
  return ShowMessage(owner, L"", L"无法连接识别服务…");
}
DialogAnswer ShowTooManyFilesMessage(HWND owner) {
  return ShowMessage(owner, L"", L"您添加的文件已超过上限，最多可添加100张！");
}
DialogAnswer ShowTaskRunningMessage(HWND owner) { return ShowMessage(owner, L"", L"任务正在执行，请勿清空目录！"); }
