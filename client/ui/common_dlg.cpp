#include "client/ui/common_dlg.h"

namespace {

constexpr int kOneButtonPage = 0;
constexpr int kTwoButtonPage = 1;
// The room right of the icon, and the width a longer text wraps at (with a right margin).
constexpr int kTextRoom = 400 - 108;
constexpr int kTextWidth = kTextRoom - 20;

}  // namespace

void CommonDlg::FitText(CLabelUI* label) {
  CPaintManagerUI* pm = label->GetManager();
  const std::wstring text = label->GetText();
  if (!pm) return;
  const SIZE line = CRenderEngine::GetTextSize(pm, text, label->GetFont(), DT_SINGLELINE);
  if (line.cx <= kTextRoom) return;
  // A message that tells why and what to do runs over several lines: the text and the dialog grow.
  label->SetAttribute(L"wordbreak", L"true");
  const int height = CRenderEngine::GetTextSize(pm, text, label->GetFont(), DT_WORDBREAK, kTextWidth).cy;
  const int grow = height - line.cy;
  if (grow <= 0) return;
  label->SetFixedWidth(kTextWidth);
  label->SetFixedHeight(height);
  if (CControlUI* row = label->GetParent() ? label->GetParent()->GetParent() : nullptr)
    row->SetFixedHeight(row->GetFixedHeight() + grow);
  RECT client;
  GetClientRect(m_hWnd, &client);
  ResizeClient(client.Width(), client.Height() + grow);
}

void CommonDlg::InitWindow() {
  // A message box gets no task-bar entry of its own.
  SetWindowLongPtr(m_hWnd, GWL_EXSTYLE, GetWindowLongPtr(m_hWnd, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
  m_tabModule = m_PaintManager.FindControl<CTabLayoutUI>(L"commondlgTabModule");
  m_title = m_PaintManager.FindControl<CLabelUI>(L"msgtitle");
  m_text = m_PaintManager.FindControl<CLabelUI>(L"msgtext");
  m_ynTitle = m_PaintManager.FindControl<CLabelUI>(L"msgyntitle");
  m_ynText = m_PaintManager.FindControl<CLabelUI>(L"msgyntext");
  m_ynCancelBtn = m_PaintManager.FindControl<CButtonUI>(L"msgyncancelbtn");
  m_ynConfirmBtn = m_PaintManager.FindControl<CButtonUI>(L"msgynconfirmbtn");
}

// The confirm buttons close it with IDOK, the cancel button with IDCANCEL (message_dialogs.h).
void CommonDlg::OnClick(TNotifyUI& msg) {
  const std::wstring& name = msg.pSender->GetName();
  if (name == L"msgconfirmbtn" || name == L"msgynconfirmbtn") {
    Close(IDOK);
  } else if (name == L"msgyncancelbtn") {
    Close(IDCANCEL);
  }
}

void CommonDlg::SetMessage(const std::wstring& title, const std::wstring& text) {
  if (m_title && !title.empty()) m_title->SetText(title);
  if (m_text) {
    m_text->SetText(text);
    FitText(m_text);
  }
  if (m_tabModule) m_tabModule->SelectItem(kOneButtonPage);
}

void CommonDlg::SetYesNoMessage(const std::wstring& title, const std::wstring& text, const std::wstring& cancelText,
                                const std::wstring& confirmText) {
  if (m_ynTitle && !title.empty()) m_ynTitle->SetText(title);
  if (m_ynText) {
    m_ynText->SetText(text);
    FitText(m_ynText);
  }
  if (m_ynCancelBtn) m_ynCancelBtn->SetText(cancelText);
  if (m_ynConfirmBtn) m_ynConfirmBtn->SetText(confirmText);
  if (m_tabModule) m_tabModule->SelectItem(kTwoButtonPage);
}

void CommonDlg::CenterOverOwner() {
  // The owner as it is shown (drawn smaller on a small screen).
  RECT owner;
  if (!IsWindow(m_owner) || !GetWindowRect(m_owner, &owner)) {
    CenterWindow();  // no owner to centre over: the middle of the screen
    return;
  }
  RECT self;
  GetWindowRect(m_hWnd, &self);
  const int left = owner.left + (owner.Width() - self.Width()) / 2;
  const int top = owner.top + (owner.Height() - self.Height()) / 2;
  SetWindowPos(m_hWnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}
