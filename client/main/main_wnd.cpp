/*
 * Runs the main window: InitWindow finds the skin's controls, creates the pop-ups and the three
 * pages and starts the background work, after which clicks, drops, wheel turns and messages are
 * passed on to the page or helper concerned. Pages are known by index: 0 single picture, 1 batch,
 * 2 screen capture. Worker threads do not touch the controls here; they send or post messages to
 * the window, and HandleMessage makes the change. Recognition started from the buttons needs a
 * signed-in user, whose state is shared through g_userInfo.
 */
#include "client/main/main_wnd.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "client/account/account_records.h"
#include "client/account/account_reply.h"
#include "client/account/sign_in_store.h"
#include "client/app/app_globals.h"
#include "client/app/file_utils.h"
#include "client/companions/companion_start.h"
#include "client/companions/pdf_offer.h"
#include "client/net/http.h"
#include "client/net/ocr_client.h"
#include "client/net/transfer_threads.h"
#include "client/main/avatar_download.h"
#include "client/main/open_request.h"
#include "client/main/product_icon.h"
#include "client/pages/picture_ocr_page.h"
#include "client/web/web_view_host.h"
#include "client/tasks/convert_task_mgr.h"
#include "client/ui/file_choosers.h"
#include "client/ui/head_icon.h"
#include "client/ui/main_messages.h"
#include "client/ui/message_dialogs.h"
#include "client/ui/settings_wnd.h"
#include "kit/ui/global_hot_key.h"
#include "kit/win/encoding.h"
#include "kit/win/folders.h"
#include "kit/win/spawn.h"

// Set at the start of InitWindow and cleared by the destructor of the same window.
CMainWnd* g_mainWnd = nullptr;

namespace {

// The PDF offer's busy state, sent by its listener on the interface thread.
constexpr UINT UM_PDF_OFFER_BUSY = WM_USER + 0x103;
// A newer avatar lies in g_avatarPath, posted by its download thread.
constexpr UINT UM_AVATAR_READY = WM_USER + 0x105;
// The saved sign-in could not reach the account service: answered 1 while another try is worth it
// (nobody signed in meanwhile), 0 once the window is gone.
constexpr UINT UM_SIGN_IN_UNREACHABLE = WM_USER + 0x106;
// Posted by the window to itself, so the retrying thread gets its answer without waiting for the
// message box to be closed.
constexpr UINT UM_SHOW_UNREACHABLE = WM_USER + 0x107;
constexpr auto kSignInRetryPause = std::chrono::seconds(2);

// The picture panel of a page, in the main window's client coordinates (bounds excluded).
constexpr RECT kPicturePanel{22, 118, 552, 617};
// Pages lie below the title bar, inside the window's 1 px frame.
constexpr int kPageLeft = 1, kPageTop = 94, kPageWidthLoss = 2, kPageHeightLoss = 185;
// The menu drops from below the menu button.
constexpr POINT kMenuAnchor{961, 35};

// The error_code form makes a missing or unreadable path answer false instead of throwing.
bool IsFolder(const std::wstring& path) {
  std::error_code error;
  return std::filesystem::is_directory(WideToAnsi(path), error);
}

// The comparison is case-sensitive, and an empty address gives false, so no download is started
// for it.
bool IsWebAddress(const std::wstring& address) {
  return address.starts_with(L"http://") || address.starts_with(L"https://");
}

// The saved sign-in, sent again while the services cannot be reached (not yet started, or
// restarting), so the user is signed in as soon as they answer.
void KeepTryingSavedSignIn(HWND wnd) {
  // Runs on a transfer thread until LoadSignIn returns true. The reply is sent, not posted,
  // because lParam points at a string that need not outlive the callback.
  while (!LoadSignIn([wnd](const std::wstring& reply) {
    SendMessage(wnd, UM_AUTO_LOGIN, 0, reinterpret_cast<LPARAM>(&reply));
  })) {
    if (SendMessage(wnd, UM_SIGN_IN_UNREACHABLE) == 0) return;
    std::this_thread::sleep_for(kSignInRetryPause);
  }
}

// Turns the offer's callbacks into window messages. It keeps the window handle rather than a
// CMainWnd pointer, so it does not depend on the object's lifetime.
class OfferListener : public PdfOfferListener {
 public:
  explicit OfferListener(HWND wnd) : m_wnd(wnd) {}
  void ShowOfferBusy() override { SendMessage(m_wnd, UM_PDF_OFFER_BUSY); }
  void OfferDone() override { SendMessage(m_wnd, UM_PDF_OFFER_DONE); }

 private:
  HWND m_wnd;
};

}  // namespace

CMainWnd::~CMainWnd() {
  // A main window already gone took the hot key with it.
  if (IsWindow(m_hWnd)) UnregisterHotKey(m_hWnd, kCaptureHotKeyId);
  // A window whose InitWindow never ran, or that another one has replaced, must not clear the
  // global or the handler of the current one.
  if (g_mainWnd != this) return;
  g_mainWnd = nullptr;
  // The handler holds this, so it must be gone before the object is.
  SetSignInActionHandler(nullptr);
}

CControlUI* CMainWnd::CreateControl(const wchar_t* pstrClass) {
  // InitWindow later looks up the userhead control as this type.
  if (std::wstring(pstrClass) == L"HeadIcon") return new CHeadIconUI;
  return nullptr;
}

HWND CMainWnd::CreatePage(WindowImplBase& page, const wchar_t* name) {
  RECT client;
  GetClientRect(m_hWnd, &client);
  // A client area of 1000 by 800 gives a page of 998 by 615 at 1,94: one pixel is left at each
  // side and 91 below, where the bottom bar lies. A null result makes InitWindow stop.
  return page.Create(m_hWnd, name, UI_WNDSTYLE_CHILD, 0, kPageLeft, kPageTop, client.Width() - kPageWidthLoss,
                     client.Height() - kPageHeightLoss);
}

// The order matters: the choices are read before the hot key is taken, controls are found before
// code that fills them, and the pages exist before the tray and the saved sign-in can lead to
// calls on them.
void CMainWnd::InitWindow() {
  g_mainWnd = this;
  SetWindowIcon(m_hWnd, ProductIconPng());
  DragAcceptFiles(m_hWnd, true);
  m_choices = ReadUserChoices(g_configPath);
  // Failing to get the key does not stop the start. The message tells a key that was refused from
  // a desktop that offers no hot keys at all.
  if (const HotKey key = CaptureHotKey(m_choices); !GrabCaptureKey(key)) {
    if (DesktopOffersHotKeys()) ShowHotKeyTakenMessage(m_hWnd, HotKeyText(key, true));
    else ShowHotKeyNotOfferedMessage(m_hWnd, HotKeyText(key, true));
  }

  // A lookup may leave a null pointer, so the methods below test these controls before using them.
  m_convertTab = m_PaintManager.FindControl<CTabLayoutUI>(L"ConvertTabModule");
  m_screenOpt = m_PaintManager.FindControl<COptionUI>(L"screenocropt");
  m_pdfConvertBtn = m_PaintManager.FindControl<CButtonUI>(L"pdfconvertbtn");
  m_pdfConvertGif = m_PaintManager.FindControl<CGifAnimUI>(L"pdfconvertgif");
  m_signIn = {m_PaintManager.FindControl<CButtonUI>(L"loginicobtn"), m_PaintManager.FindControl<CButtonUI>(L"loginbtn"),
              m_PaintManager.FindControl<CHeadIconUI>(L"userhead"), m_PaintManager.FindControl<CButtonUI>(L"userheadbtn"),
              m_PaintManager.FindControl<CButtonUI>(L"nickname")};
  // Needs m_signIn filled in, so it follows the lookups.
  AttachAvatarTarget(m_signIn);
  m_customDirRadio = m_PaintManager.FindControl<COptionUI>(L"customdirradio");
  m_dirPath = m_PaintManager.FindControl<CEditUI>(L"ocrdirpath");
  m_changeDirBtn = m_PaintManager.FindControl<CButtonUI>(L"changedirpathbtn");
  m_openDirBtn = m_PaintManager.FindControl<CButtonUI>(L"opendirpathbtn");
  m_singleButtons = {m_PaintManager.FindControl<CButtonUI>(L"singleconvertbtn"),
                     m_PaintManager.FindControl<CLabelUI>(L"singleconverting"),
                     m_PaintManager.FindControl<CButtonUI>(L"singleconvertedbtn")};
  m_batchConvertBtn = m_PaintManager.FindControl<CButtonUI>(L"batchconvertbtn");
  m_screenButtons = {m_PaintManager.FindControl<CButtonUI>(L"screenconvertbtn"),
                     m_PaintManager.FindControl<CLabelUI>(L"screenconverting"),
                     m_PaintManager.FindControl<CButtonUI>(L"screenconvertedbtn")};

  // The custom folder is shown from the start, but output goes beside the source until the user
  // picks the custom option.
  if (m_dirPath) m_dirPath->SetText(g_customOutputFolder);
  g_useCustomOutputFolder = false;
  SetCustomFolderControlsEnabled(false);

  // Both pop-ups are created once and hidden. OnClick uses m_menu without a null test and relies
  // on this.
  m_menu = std::make_unique<CMainMenuWnd>();
  m_menu->Create(m_hWnd, L"MainMenuWnd", UI_WNDSTYLE_FRAME, WS_EX_TOOLWINDOW);
  ::ShowWindow(*m_menu, SW_HIDE);
  m_userCenter = std::make_unique<CUserCenterInfoWnd>();
  m_userCenter->Create(m_hWnd, L"UserCenterInfoWnd", UI_WNDSTYLE_FRAME, WS_EX_TOOLWINDOW);
  ::ShowWindow(*m_userCenter, SW_HIDE);
  // Holds this; the destructor takes the handler away again.
  SetSignInActionHandler([this](SignInAction action, const std::wstring& value) { OnSignInAction(action, value); });

  m_singlePage = std::make_unique<SingleOCRWnd>(m_hWnd);
  // The batch page gets the sign-in check as a callback because it starts its own jobs; the screen
  // page gets a way to bring itself to the front.
  m_batchPage = std::make_unique<BatchOCRWnd>(m_hWnd, [this] { return CanRecognise(); });
  m_screenPage = std::make_unique<ScreenOCRWnd>(m_hWnd, [this] { ShowPage(2); });
  // The first page that fails ends the setup: later pages are not created, and neither the tray,
  // the companions nor the saved sign-in is started.
  if (!CreatePage(*m_singlePage, L"SingleOCRWnd") || !CreatePage(*m_batchPage, L"BatchOCRWnd") ||
      !CreatePage(*m_screenPage, L"ScreenOCRWnd"))
    return;
  ::ShowWindow(*m_batchPage, SW_HIDE);
  ::ShowWindow(*m_screenPage, SW_HIDE);

  CreateTray();
  StartCompanion(g_statsPath, {kStatsStartUpSwitch});
  StartCompanion(g_updaterPath, {});

  // The window shows at once; the saved sign-in takes effect when the service has answered.
  StartTransferThread([wnd = m_hWnd] { KeepTryingSavedSignIn(wnd); });
}

void CMainWnd::OnSelectChanged(TNotifyUI& msg) {
  const std::wstring& name = msg.pSender->GetName();
  if (name == L"singleocropt") ShowPage(0);
  else if (name == L"batchocropt") ShowPage(1);
  else if (name == L"screenocropt") ShowPage(2);
}

void CMainWnd::ShowPage(int index) {
  // Indexes other than 0 to 2 are ignored, which also protects the array below.
  if (index < 0 || index > 2) return;
  // The screen page can ask for itself through its callback, without a click on the tab, so the
  // tab has to be brought into line.
  if (index == 2 && m_screenOpt && !m_screenOpt->IsSelected()) m_screenOpt->Selected(true, false);
  m_pageIndex = index;
  if (m_convertTab) m_convertTab->SelectItem(index);
  // The order must match the page indexes. Entries are null until InitWindow has made the pages.
  const WindowImplBase* pages[3] = {m_singlePage.get(), m_batchPage.get(), m_screenPage.get()};
  for (int i = 0; i < 3; ++i)
    if (pages[i]) ::ShowWindow(*pages[i], i == index ? SW_SHOW : SW_HIDE);
}

// Dispatches by control name, so these strings must match the names in the skin; an unknown name
// does nothing.
void CMainWnd::OnClick(TNotifyUI& msg) {
  const std::wstring& name = msg.pSender->GetName();
  if (name == L"closebtn") {
    OnCloseAsked();
  } else if (name == L"minibtn") {
    SendMessage(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE);
  } else if (name == L"menubtn") {
    POINT at = kMenuAnchor;
    // The anchor is in client coordinates, while a top-level window is placed in screen
    // coordinates.
    ClientToScreen(m_hWnd, &at);
    // With SWP_NOSIZE the two zeros are not a size. The menu is moved before it is shown, so it
    // does not flash at its old place.
    SetWindowPos(*m_menu, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(*m_menu, SW_SHOW);
  } else if (name == L"pdfconvertbtn") {
    OfferPdfConverter(std::make_shared<OfferListener>(m_hWnd));
  } else if (name == L"loginicobtn" || name == L"loginbtn") {
    OpenLoginWindow();
  } else if (name == L"userheadbtn" || name == L"nickname") {
    ShowUserCenter();
  } else if (name == L"sourcedirradio") {
    g_useCustomOutputFolder = false;
    // The path box and its two buttons are usable while the custom folder is chosen and greyed out
    // otherwise.
    SetCustomFolderControlsEnabled(false);
  } else if (name == L"customdirradio") {
    g_useCustomOutputFolder = true;
    SetCustomFolderControlsEnabled(true);
    if (m_dirPath) m_dirPath->SetText(g_customOutputFolder);
  } else if (name == L"changedirpathbtn") {
    ChooseOutputFolder();
  } else if (name == L"opendirpathbtn") {
    // The folder may have been removed since it was chosen; then the click does nothing.
    if (IsFolder(g_customOutputFolder)) OpenWithDefaultApp(g_customOutputFolder);
  } else if (name == L"formatradio") {
    g_formatType = kFormatLines;
  } else if (name == L"editradio") {
    g_formatType = kFormatRun;
  } else if (name == L"singleconvertbtn") {
    // CanRecognise comes first because it opens the sign-in window when nobody is signed in.
    if (CanRecognise() && m_singlePage) m_singlePage->StartRecognition();
  } else if (name == L"singleconvertedbtn") {
    // The result may have been moved or deleted since it was written, so it is looked for at each
    // click.
    if (m_singlePage && PathExists(m_singlePage->ResultPath())) OpenWithDefaultApp(m_singlePage->ResultPath());
  } else if (name == L"batchconvertbtn") {
    // No sign-in check here: the page has CanRecognise as a callback from InitWindow.
    if (m_batchPage) m_batchPage->StartAll();
  } else if (name == L"screenconvertbtn") {
    if (CanRecognise() && m_screenPage) m_screenPage->StartRecognition();
  } else if (name == L"screenconvertedbtn") {
    if (m_screenPage && PathExists(m_screenPage->ResultPath())) OpenWithDefaultApp(m_screenPage->ResultPath());
  }
}

bool CMainWnd::ChooseOutputFolder() {
  std::wstring folder;
  // When no folder is chosen, the earlier one and the controls stay as they are.
  if (!ChooseFolder(m_hWnd, folder)) return false;
  g_customOutputFolder = folder;
  if (!IsFolder(folder)) return false;
  if (m_dirPath) m_dirPath->SetText(folder);
  if (m_customDirRadio) m_customDirRadio->Selected(true, false);
  return true;
}

// Serves UM_CHOOSE_OUTPUT_FOLDER, which can come while output still goes beside the source, so a
// good choice also switches to the custom folder. The change button needs no switch, being enabled
// with the custom option.
bool CMainWnd::ChooseCustomOutputFolder() {
  if (!ChooseOutputFolder()) return false;
  g_useCustomOutputFolder = true;
  SetCustomFolderControlsEnabled(true);
  return true;
}

// Asked by the close and tray paths before they post the quit message. With no recognition thread
// and no pending batch job it agrees at once; otherwise any answer but kConfirm keeps the program
// running.
bool CMainWnd::MayQuit() {
  const bool working = PageThreadsRunning() > 0 || (g_convertTaskMgr && g_convertTaskMgr->PendingCount() > 0);
  return !working || ShowYesNoMessage(m_hWnd, L"", L"任务正在执行，确定退出？", L"取消", L"确定") == DialogAnswer::kConfirm;
}

void CMainWnd::SetCustomFolderControlsEnabled(bool enabled) {
  // The casts give the list one element type, which the loop needs.
  for (CControlUI* control : {static_cast<CControlUI*>(m_dirPath), static_cast<CControlUI*>(m_changeDirBtn),
                              static_cast<CControlUI*>(m_openDirBtn)})
    if (control) control->SetEnabled(enabled);
}

// The button and its animation trade places, so the offer cannot be clicked again while it is
// busy.
void CMainWnd::SetOfferBusy(bool busy) {
  if (m_pdfConvertBtn) m_pdfConvertBtn->SetVisible(!busy);
  if (m_pdfConvertGif) m_pdfConvertGif->SetVisible(busy);
}

// Has a side effect: when nobody is signed in, it opens the sign-in window. It returns false even
// if the user signs in there, so the action has to be started again.
bool CMainWnd::CanRecognise() {
  if (g_userInfo.signedIn) return true;
  SendMessage(m_hWnd, UM_SHOW_LOGIN);
  return false;
}

void CMainWnd::UpdateSignInArea(bool signedIn, const std::wstring& displayName) {
  if (!signedIn) {
    ShowSignedOut(m_signIn);
    return;
  }
  // The avatar there is shown at once; only a web address is fetched, and a failed download
  // leaves the earlier avatar file as it was.
  ShowSignedIn(m_signIn, g_avatarPath, displayName);
  // The thread works on copies of the address and path, because g_userInfo may change while the
  // download runs.
  if (IsWebAddress(g_userInfo.avatar))
    StartTransferThread([wnd = m_hWnd, url = g_userInfo.avatar, path = g_avatarPath] {
      // Posted because the thread needs no answer; the handler just redraws the avatar.
      if (DownloadAvatar(url, path)) PostMessage(wnd, UM_AVATAR_READY);
    });
}

// Expects g_userInfo to hold the account's data already: the service credentials, the name and the
// avatar address are all read from it.
void CMainWnd::ApplySignedInUser() {
  OcrSignInInBackground(g_userInfo.hwusername, g_userInfo.hwpassword, g_userInfo.hwdomainname,
                        g_userInfo.hwregion);
  // The phone number stands in when the account has no nickname.
  UpdateSignInArea(true, g_userInfo.nickname.empty() ? g_userInfo.mobile : g_userInfo.nickname);
  g_userInfo.signedIn = true;
  // The sign-in is stored for the next start when the user asked to be remembered.
  if (m_signInFlow.Remember()) SaveSignIn(g_userInfo.userid, g_userInfo.token);
}

void CMainWnd::OnAutoLogin(const std::wstring& reply) {
  // The answer comes late on a slow network: a sign-in made meanwhile stands.
  if (reply.empty() || g_userInfo.signedIn) return;
  // Any other code leaves the user signed out without a message, since nobody asked for this
  // attempt.
  if (ParseAccountReply(reply) == 0) ApplySignedInUser();
}

void CMainWnd::ActivateInstance() {
  ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
  // Making the window topmost and then taking that back raises it above the others without keeping
  // it there.
  SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(m_hWnd);
  // A later start leaves its picture as a request before posting the message; with none waiting,
  // the window is just brought forward.
  if (const auto picture = TakePictureOpenRequest()) OpenPictureFile(*picture);
}

void CMainWnd::OpenPictureFile(const std::wstring& path) {
  if (!m_singlePage) return;
  // Selects the tab as well, so it agrees with the page shown below.
  if (auto* option = m_PaintManager.FindControl<COptionUI>(L"singleocropt")) option->Selected(true, false);
  ShowPage(0);
  m_singlePage->OpenPicture(path);
}

void CMainWnd::OnWheel(WPARAM wParam, LPARAM lParam) {
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // Wheel messages carry screen coordinates, while the panel is given in client coordinates.
  ScreenToClient(m_hWnd, &pt);
  const bool overPanel = pt.x > kPicturePanel.left && pt.x < kPicturePanel.right && pt.y > kPicturePanel.top &&
                         pt.y < kPicturePanel.bottom;
  // The batch page has no picture view, so index 1 gives null and the wheel does nothing.
  const PictureOcrPage* page = m_pageIndex == 0 ? static_cast<PictureOcrPage*>(m_singlePage.get())
                              : m_pageIndex == 2 ? static_cast<PictureOcrPage*>(m_screenPage.get())
                                                 : nullptr;
  if (!overPanel || !page) return;
  SingleOCRView* view = page->View();
  // In cut mode the view shows a frozen picture, and zooming the canvas would part it from the
  // selection.
  if (view && view->IsMoveMode()) view->Canvas().Zoom(GET_WHEEL_DELTA_WPARAM(wParam));
}

void CMainWnd::OnDrop(HDROP drop) {
  const UINT count = DragQueryFileCount(drop);
  if (count == 0) return;
  const std::wstring first = DragQueryFile(drop, 0);
  // The single page takes the first item and ignores the rest; on the screen page a drop does
  // nothing.
  if (m_pageIndex == 0 && m_singlePage) {
    if (IsFolder(first)) ShowFolderDropMessage(m_hWnd);
    else m_singlePage->OpenPicture(first);
  } else if (m_pageIndex == 1 && m_batchPage) {
    OnBatchDrop(drop, count, first);
  }
}

void CMainWnd::OnBatchDrop(HDROP drop, UINT count, const std::wstring& first) {
  // A folder first: only its pictures; otherwise every item, and the page decides.
  if (IsFolder(first)) {
    // Whatever else was dropped along with the folder is left out.
    m_batchPage->AddFolder(first);
    return;
  }
  std::vector<std::wstring> paths;
  for (UINT i = 0; i < count; ++i) paths.push_back(DragQueryFile(drop, i));
  m_batchPage->AddFiles(paths);
}

// Messages answered here return at once; the wheel and unknown messages go on to the base class.
// Where a sender waits for the result, as with UM_SIGN_IN_UNREACHABLE and UM_CHOOSE_OUTPUT_FOLDER,
// the value returned is part of the contract.
LRESULT CMainWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case UM_ACTIVATE_INSTANCE: ActivateInstance(); return 0;
    case UM_SINGLE_STATE_NOPICTURE: ApplyConvertButtonState(m_singleButtons, ConvertButtonState::NoPicture); return 0;
    case UM_SINGLE_STATE_READY: ApplyConvertButtonState(m_singleButtons, ConvertButtonState::Ready); return 0;
    case UM_SINGLE_STATE_RECOGNISING: ApplyConvertButtonState(m_singleButtons, ConvertButtonState::Recognising); return 0;
    case UM_SINGLE_STATE_DONE: ApplyConvertButtonState(m_singleButtons, ConvertButtonState::Done); return 0;
    case UM_SINGLE_STATE_RETRYING: ApplyConvertButtonState(m_singleButtons, ConvertButtonState::Retrying); return 0;
    case UM_BATCH_START_ENABLE:
    case UM_BATCH_START_DISABLE:
      if (m_batchConvertBtn) m_batchConvertBtn->SetEnabled(uMsg == UM_BATCH_START_ENABLE);
      return 0;
    case UM_SCREEN_STATE_NOPICTURE: ApplyConvertButtonState(m_screenButtons, ConvertButtonState::NoPicture); return 0;
    case UM_SCREEN_STATE_READY: ApplyConvertButtonState(m_screenButtons, ConvertButtonState::Ready); return 0;
    case UM_SCREEN_STATE_RECOGNISING: ApplyConvertButtonState(m_screenButtons, ConvertButtonState::Recognising); return 0;
    case UM_SCREEN_STATE_DONE: ApplyConvertButtonState(m_screenButtons, ConvertButtonState::Done); return 0;
    case UM_SCREEN_STATE_RETRYING: ApplyConvertButtonState(m_screenButtons, ConvertButtonState::Retrying); return 0;
    case UM_SHOW_LOGIN: OpenLoginWindow(); return 0;
    case UM_QQ_LOGIN_CLOSED:
    case UM_WECHAT_LOGIN_CLOSED:
    case UM_BIND_PHONE_CLOSED: OnSignInWindowClosed(uMsg); return uMsg == UM_QQ_LOGIN_CLOSED ? 1 : 0;
    case UM_SHOW_BIND_PHONE: OpenBindPhoneWindow(); return 0;
    case UM_SIGNED_OUT: UpdateSignInArea(false, L""); return 0;
    // The pointer is valid just while the sending thread waits, so the reply must be used before
    // this returns and not kept.
    case UM_AUTO_LOGIN: OnAutoLogin(*reinterpret_cast<const std::wstring*>(lParam)); return 0;
    case UM_PDF_OFFER_BUSY: SetOfferBusy(true); return 0;
    case UM_PDF_OFFER_DONE: SetOfferBusy(false); return 0;
    case UM_SIGN_IN_UNREACHABLE:
      // Zero ends the retry loop of KeepTryingSavedSignIn, as a sign-in made by hand has made it
      // needless.
      if (g_userInfo.signedIn) return 0;
      if (!m_toldUnreachable) PostMessage(m_hWnd, UM_SHOW_UNREACHABLE);
      // The retries come every few seconds, and this flag limits the message box to one.
      m_toldUnreachable = true;
      return 1;
    case UM_SHOW_UNREACHABLE: ShowServicesUnreachableMessage(m_hWnd); return 0;
    case UM_AVATAR_READY:
      if (m_signIn.avatar) m_signIn.avatar->Invalidate();
      return 0;
    case UM_CHOOSE_OUTPUT_FOLDER: return ChooseCustomOutputFolder() ? 1 : 0;
    case UM_OPEN_SETTINGS: OpenSettings(); return 0;
    // Carries the tray menu's commands.
    case WM_COMMAND: OnTrayCommand(wParam); return 0;
    case WM_MOUSEWHEEL: OnWheel(wParam, lParam); break;
    case WM_DROPFILES: OnDrop(reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_HOTKEY:
      if (wParam == kCaptureHotKeyId && m_screenPage) m_screenPage->CaptureScreen();
      return 0;
    case UM_START_CAPTURE:
      if (m_screenPage) m_screenPage->CaptureScreen();
      return 0;
    case UM_RECOGNISE_CAPTURE:
      // The new capture takes the place of one still being recognised.
      if (CanRecognise() && m_screenPage) {
        // Cancelling comes before starting, and both wait for the sign-in check, so a signed-out
        // user's request changes nothing on the page.
        m_screenPage->CancelRecognition();
        m_screenPage->StartRecognition();
      }
      return 0;
    default: break;
  }
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

LRESULT CMainWnd::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // The system uses the low four bits of a WM_SYSCOMMAND code for itself, so they are masked off
  // before comparing. Closing this way follows the same choice between tray and quitting as the
  // close button.
  if ((wParam & 0xFFF0) == SC_CLOSE) {
    OnCloseAsked();
    return 0;
  }
  return WindowImplBase::OnSysCommand(uMsg, wParam, lParam, bHandled);
}
