/*
 * Runs a sign-in web window from creation to teardown. InitWindow places the view, builds the
 * failure panel over the same area and enters the view in the registry, through which page events
 * come back as messages to HandleMessage. LoadPage remembers the address so that the retry button
 * can ask for it again. Destruction takes the view out of the registry and cuts its script bridge.
 */
#include "client/web/web_login_wnd.h"

#include "client/app/app_globals.h"
#include "client/web/run_web_modal.h"
#include "client/web/web_view_registry.h"

namespace {

constexpr wchar_t kLoadFailureText[] = L"页面加载失败，请检查网络后重试";
constexpr wchar_t kRetryButton[] = L"webretrybtn";
constexpr int kRetryWidth = 90, kRetryHeight = 36, kTextHeight = 24, kGap = 16;

std::wstring Pos(int left, int top, int right, int bottom) {
  return std::to_wstring(left) + L"," + std::to_wstring(top) + L"," + std::to_wstring(right) + L"," +
         std::to_wstring(bottom);
}

}  // namespace

CWebLoginWnd::~CWebLoginWnd() { Unregister(); }

// Text and button stand above and below the middle of the view's area, kGap apart. With a client
// area 500 high and margins of 30 and 1, the middle is (30 + 499) / 2 = 264: the text spans 232 to
// 256, the button 272 to 308.
void CWebLoginWnd::MakeLoadFailurePanel() {
  auto* root = dynamic_cast<CContainerUI*>(m_PaintManager.GetRoot());
  // Without a container as root both pointers stay null, and ShowLoadFailure then does nothing.
  if (!root) return;
  RECT client;
  GetClientRect(m_hWnd, &client);
  const RECT& m = m_shape.viewMargins;
  const int left = m.left, right = client.Width() - m.right;
  const int middle = (m.top + client.Height() - m.bottom) / 2, centre = (left + right) / 2;
  m_failureText = new CLabelUI;
  m_failureText->SetName(L"webloadfailtext");
  m_failureText->SetAttribute(L"float", L"true");
  m_failureText->SetAttribute(L"pos", Pos(left, middle - kTextHeight - kGap / 2, right, middle - kGap / 2));
  m_failureText->SetAttribute(L"align", L"center");
  m_failureText->SetAttribute(L"textcolor", L"#FF535353");
  m_failureText->SetText(kLoadFailureText);
  m_failureText->SetVisible(false);
  m_retryButton = new CButtonUI;
  m_retryButton->SetName(kRetryButton);
  m_retryButton->SetAttribute(L"float", L"true");
  m_retryButton->SetAttribute(L"pos", Pos(centre - kRetryWidth / 2, middle + kGap / 2, centre + kRetryWidth / 2,
                                          middle + kGap / 2 + kRetryHeight));
  m_retryButton->SetAttribute(L"bkcolor", L"#FF4399FD");
  m_retryButton->SetAttribute(L"textcolor", L"#FFFFFFFF");
  m_retryButton->SetAttribute(L"cursor", L"hand");
  m_retryButton->SetText(L"重试");
  m_retryButton->SetVisible(false);
  root->Add(m_failureText);
  root->Add(m_retryButton);
}

void CWebLoginWnd::ShowLoadFailure(bool failed) {
  if (m_failureText) m_failureText->SetVisible(failed);
  if (m_retryButton) m_retryButton->SetVisible(failed);
}

void CWebLoginWnd::InitWindow() {
  // The XOR flips the bit, so a second run on the same window would undo the first.
  SetWindowLongPtr(m_hWnd, GWL_EXSTYLE, GetWindowLongPtr(m_hWnd, GWL_EXSTYLE) ^ WS_EX_TOOLWINDOW);
  RECT client;
  GetClientRect(m_hWnd, &client);
  const RECT& m = m_shape.viewMargins;
  // Without a view there is no panel and no registry entry; the other methods test webView before
  // they use it.
  if (!m_host.Create(m.left, m.top, client.Width() - m.left - m.right, client.Height() - m.top - m.bottom, m_hWnd))
    return;
  MakeLoadFailurePanel();
  m_host.name = m_shape.viewName;
  m_host.webView->SetTitle(m_host.name);
  m_host.webView->Load(BlankPageUrl());
  // An event raised before this entry exists finds no window to tell.
  if (IsWindow(m_hWnd)) webViewRegistry.push_back({m_hWnd, m_host.webView, m_host.name});
}

void CWebLoginWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender->GetName() == kRetryButton) {
    ShowLoadFailure(false);
    // A page that never came leaves the view without an address: the one asked for is loaded again.
    if (m_host.webView) {
      const std::wstring shown = m_host.webView->Url();
      m_host.webView->Load(shown.empty() ? m_pageUrl : shown);
    }
    return;
  }
  if (msg.pSender->GetName() != L"closebtn") return;
  if (!m_shape.closeMessage) {
    Close(1);
    return;
  }
  // A window with a close message does not close itself here; it hides the page and leaves the
  // rest to the main window.
  if (m_host.webView) m_host.webView->Show(false);
  PostMessage(m_mainWnd, m_shape.closeMessage);
}

LRESULT CWebLoginWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == UM_WEB_DOCUMENT_READY && m_host.webView) {
    // The qualified call bypasses the override on purpose: CRegisterLoginWnd's version would bring
    // back the loading picture it has just hidden.
    CWebLoginWnd::ShowLoadFailure(false);
    m_host.webView->Show(true);
  }
  if (uMsg == UM_WEB_LOAD_FAILED) ShowLoadFailure(true);
  if (uMsg == WM_DESTROY) Unregister();
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

void CWebLoginWnd::LoadPage(const std::wstring& url) {
  m_pageUrl = url;
  if (m_host.webView) m_host.webView->Load(url);
}

int CWebLoginWnd::ShowCenteredModal() {
  // Over the main window as it is shown (drawn smaller on a small screen).
  RECT owner, window;
  GetWindowRect(m_mainWnd, &owner);
  GetWindowRect(m_hWnd, &window);
  // Half the difference in size goes on each side: an owner at 100, 1000 wide, puts a window 400
  // wide at 100 + 300 = 400.
  SetWindowPos(m_hWnd, nullptr, owner.left + (owner.Width() - window.Width()) / 2,
               owner.top + (owner.Height() - window.Height()) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  return RunWebModal(*this);
}

// Once the window goes, its page can no longer reach the client.
void CWebLoginWnd::Unregister() {
  if (!m_host.webView) return;
  UnregisterWebView(*m_host.webView);
  m_host.webView->DetachBridge();
}
