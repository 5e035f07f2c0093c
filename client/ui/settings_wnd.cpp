/*
 * Runs the settings window on a copy of the user's choices. InitWindow shows the copy in the
 * controls, Save reads them back, takes the hot key, writes the config file and only then closes
 * with IDOK. RunSettingsWindow hands the new choices to the caller only after that result, so
 * cancelling changes nothing there.
 */
#include "client/ui/settings_wnd.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "client/app/app_globals.h"
#include "client/app/dialog_mark.h"
#include "client/net/recognition_languages.h"
#include "kit/ui/global_hot_key.h"
#include "kit/win/encoding.h"
#include "kit/win/shown_mark.h"

namespace {

constexpr HotKey kDefaultCaptureKey{MOD_CONTROL, '2'};

// InitWindow and Save both find a language's option by this name, so the layout's names must
// follow it.
std::wstring LanguageOption(const std::wstring& tag) { return L"lang-" + tag; }

constexpr std::pair<BatchOutput, const wchar_t*> kOutputOptions[] = {
    {BatchOutput::kText, L"output-txt"}, {BatchOutput::kPdf, L"output-pdf"}, {BatchOutput::kTextAndPdf, L"output-both"}};

}  // namespace

// An empty or unreadable setting falls back to ctrl+2.
HotKey CaptureHotKey(const UserChoices& choices) {
  return ParseHotKey(choices.hotKey).value_or(kDefaultCaptureKey);
}

// Called for element names the toolkit does not build itself; null leaves any other name
// unhandled.
CControlUI* CSettingsWnd::CreateControl(const wchar_t* pstrClass) {
  if (std::wstring(pstrClass) == L"KeyCapture") return new CKeyCaptureUI;
  return nullptr;
}

void CSettingsWnd::InitWindow() {
  SetWindowLongPtr(m_hWnd, GWL_EXSTYLE, GetWindowLongPtr(m_hWnd, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
  m_recognize = m_PaintManager.FindControl<COptionUI>(L"recognizeaftercapture");
  m_copy = m_PaintManager.FindControl<COptionUI>(L"copyafterrecognition");
  m_hotKey = m_PaintManager.FindControl<CKeyCaptureUI>(L"hotkeyfield");
  m_hotKeyError = m_PaintManager.FindControl<CLabelUI>(L"hotkeyerror");
  m_toTray = m_PaintManager.FindControl<COptionUI>(L"closetotray");
  m_quit = m_PaintManager.FindControl<COptionUI>(L"closequit");

  if (m_recognize) m_recognize->Selected(m_choices.recognizeAfterCapture, false);
  if (m_copy) m_copy->Selected(m_choices.copyAfterRecognition, false);
  if (m_hotKey) m_hotKey->SetHotKey(CaptureHotKey(m_choices));
  // A language this window does not know (written by a later version) stays chosen until
  // another is picked.
  if (auto* language = m_PaintManager.FindControl<COptionUI>(LanguageOption(m_choices.language)))
    language->Selected(true, false);
  for (const auto& [output, name] : kOutputOptions)
    if (auto* option = m_PaintManager.FindControl<COptionUI>(name); option && output == m_choices.batchOutput)
      option->Selected(true, false);
  // Every close action except kQuit shows as closing to the tray.
  if (COptionUI* close = m_choices.closeAction == CloseAction::kQuit ? m_quit : m_toTray) close->Selected(true, false);
}

void CSettingsWnd::Notify(TNotifyUI& msg) {
  // A newly entered key makes the old error pointless. The base class still gets the message
  // afterwards.
  if (msg.sType == DUI_MSGTYPE_VALUECHANGED && msg.pSender == m_hotKey && m_hotKeyError)
    m_hotKeyError->SetVisible(false);
  WindowImplBase::Notify(msg);
}

LRESULT CSettingsWnd::ResponseDefaultKeyEvent(WPARAM wParam) {
  // Escape while the field listens only stops the listening.
  if (wParam != VK_ESCAPE || (m_hotKey && m_hotKey->IsListening())) return 0;
  Close(IDCANCEL);
  return 1;
}

void CSettingsWnd::OnClick(TNotifyUI& msg) {
  const std::wstring& name = msg.pSender->GetName();
  if (name == L"savebtn") Save();
  else if (name == L"cancelbtn" || name == L"closebtn") Close(IDCANCEL);
}

void CSettingsWnd::ShowError(const std::wstring& text) {
  if (!m_hotKeyError) return;
  m_hotKeyError->SetText(text);
  m_hotKeyError->SetVisible(true);
}

void CSettingsWnd::Save() {
  // Starting from the current choices keeps the value of any control the layout lacks, and of a
  // language for which no option is selected.
  UserChoices chosen = m_choices;
  if (m_recognize) chosen.recognizeAfterCapture = m_recognize->IsSelected();
  if (m_copy) chosen.copyAfterRecognition = m_copy->IsSelected();
  // Only the quit option is read; if it is not selected, the window closes to the tray.
  if (m_quit) chosen.closeAction = m_quit->IsSelected() ? CloseAction::kQuit : CloseAction::kToTray;
  for (std::string_view tag : kRecognitionLanguages) {
    const std::wstring language = Utf8ToWide(std::string(tag));
    if (auto* option = m_PaintManager.FindControl<COptionUI>(LanguageOption(language)); option && option->IsSelected())
      chosen.language = language;
  }
  for (const auto& [output, name] : kOutputOptions)
    if (auto* option = m_PaintManager.FindControl<COptionUI>(name); option && option->IsSelected())
      chosen.batchOutput = output;
  if (m_hotKey) {
    const HotKey key = m_hotKey->GetHotKey();
    // The key is tried before anything is written: if it cannot be had, the window stays open with
    // the reason shown and the config file is untouched.
    if (!m_grab(key)) {
      ShowError(DesktopOffersHotKeys() ? HotKeyText(key, true) + L" 被占用，请换一个组合键"
                                       : L"桌面不支持全局快捷键，可点击截图页图片截图");
      return;
    }
    // Stored in the form CaptureHotKey parses again, unlike the display form used in the error
    // above.
    chosen.hotKey = HotKeyText(key);
  }
  if (!WriteUserChoices(g_configPath, chosen)) {
    ShowError(L"设置未能保存：无法写入 config.ini");
    return;
  }
  // Updated only after the write succeeded, as RunSettingsWindow collects the choices once the
  // window closes with IDOK.
  m_choices = chosen;
  Close(IDOK);
}

bool RunSettingsWindow(HWND owner, UserChoices& choices, const HotKeyGrab& grab) {
  auto wnd = std::make_unique<CSettingsWnd>(choices, grab);
  if (!wnd->Create(owner, L"SettingsWnd", UI_WNDSTYLE_DIALOG, WS_EX_WINDOWEDGE)) return false;
  wnd->CenterWindow();
  const ShownMark mark(kDialogMarkName);
  if (wnd->ShowModal() != IDOK) return false;
  choices = wnd->Choices();
  return true;
}
