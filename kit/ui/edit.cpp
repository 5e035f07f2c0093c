/*
 * Keeps an edit control's text and settings and mirrors them into the backend's native widget. The
 * setters change the control first and then call SyncNative, which does nothing until the manager
 * has a paint window. User typing comes back the other way through OnNativeTextChanged, which
 * stores the text without another sync and notifies.
 */
#include "kit/ui/edit.h"

#include "kit/ui/attributes.h"
#include "kit/ui/paint_manager.h"
#include "kit/ui/window_system.h"

using namespace kitui;

CEditUI::CEditUI() { m_uTextStyle = DT_VCENTER | DT_SINGLELINE | DT_LEFT; }

CEditUI::~CEditUI() { GetBackend().RemoveNativeControl(this); }

void CEditUI::SyncNative() {
  if (m_pManager && m_pManager->GetPaintWindow()) GetBackend().SyncNativeControl(m_pManager->GetPaintWindow(), this);
}

// Only single-line edits are cut: with a limit of 4, "abcdef" is stored as "abcd", and a limit of
// 0 or less means none. The early return on equal text avoids a needless sync.
void CEditUI::SetText(const std::wstring& text) {
  std::wstring limited = text;
  if (!IsMultiLine() && m_nMaxChar > 0 && static_cast<int>(limited.size()) > m_nMaxChar)
    limited.resize(static_cast<size_t>(m_nMaxChar));
  if (limited == m_sText) return;
  CControlUI::SetText(limited);
  SyncNative();
}

void CEditUI::OnNativeTextChanged(const std::wstring& text) {
  // An echo of text that SetText has already stored ends here, so only real changes send a
  // notification.
  if (text == m_sText) return;
  m_sText = text;
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
}

void CEditUI::SetReadOnly(bool readOnly) {
  m_bReadOnly = readOnly;
  SyncNative();
}

void CEditUI::SetPasswordMode(bool password) {
  m_bPassword = password;
  SyncNative();
}

void CEditUI::SetMaxChar(int maxChar) {
  m_nMaxChar = maxChar;
  SyncNative();
}

void CEditUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  CLabelUI::SetManager(manager, parent, init);
  if (init) SyncNative();
}

void CEditUI::SetPos(RECT rc, bool needInvalidate) {
  CLabelUI::SetPos(rc, needInvalidate);
  SyncNative();
}

void CEditUI::SetVisible(bool visible) {
  CLabelUI::SetVisible(visible);
  SyncNative();
}

void CEditUI::SetInternVisible(bool visible) {
  CLabelUI::SetInternVisible(visible);
  SyncNative();
}

void CEditUI::SetEnabled(bool enabled) {
  CLabelUI::SetEnabled(enabled);
  SyncNative();
}

void CEditUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"readonly") SetReadOnly(ParseBool(value));
  else if (name == L"password") SetPasswordMode(ParseBool(value));
  else if (name == L"maxchar") SetMaxChar(ParseInt(value));
  else if (name == L"vscrollbar") m_bVScroll = ParseBool(value);
  else if (name == L"nativebkcolor") SetBkColor(ParseColor(value));
  else CLabelUI::SetAttribute(name, value);
}

void CEditUI::PaintText(cairo_t* cr) {
  if (!GetBackend().Headless()) return;
  if (m_bPassword) {
    std::wstring shown = m_sText;
    // The label code paints m_sText, so stars stand in for it during the call, "abc" as "***", and
    // the real text is put back afterwards.
    m_sText.assign(shown.size(), L'*');
    CLabelUI::PaintText(cr);
    m_sText = shown;
    return;
  }
  CLabelUI::PaintText(cr);
}

CRichEditUI::CRichEditUI() {
  m_uTextStyle = DT_WORDBREAK | DT_LEFT | DT_TOP;
  // Lifts the inherited limit of 255, which would otherwise cut the text once multiline is
  // switched off.
  m_nMaxChar = 0;
}

void CRichEditUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"multiline") {
    m_bMultiLine = ParseBool(value);
    if (m_bMultiLine) m_uTextStyle = (m_uTextStyle & ~(DT_SINGLELINE | DT_VCENTER)) | DT_WORDBREAK;
    else m_uTextStyle = (m_uTextStyle & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  } else if (name == L"wantreturn" || name == L"rich" || name == L"autovscroll" || name == L"wanttab") {
    return;
  } else {
    CEditUI::SetAttribute(name, value);
  }
}
