#pragma once
// Text entry controls. On a desktop each one is a real GTK widget (GtkEntry, or a GtkTextView
// in a scrolled window) placed at the control's rectangle; headless they keep and draw the
// text themselves. The control's text is always the current text.
#include "kit/ui/label.h"

class CEditUI : public CLabelUI {
 public:
  CEditUI();
  ~CEditUI() override;
  std::wstring GetClass() const override { return L"EditUI"; }
  void SetText(const std::wstring& text) override;
  bool IsReadOnly() const { return m_bReadOnly; }
  void SetReadOnly(bool readOnly);
  bool IsPasswordMode() const { return m_bPassword; }
  void SetPasswordMode(bool password);
  int GetMaxChar() const { return m_nMaxChar; }
  void SetMaxChar(int maxChar);
  virtual bool IsMultiLine() const { return false; }
  bool HasVScroll() const { return m_bVScroll; }
  bool WantsMouse() const override { return true; }
  // The user changed the text in the native widget: keep it and send "textchanged".
  void OnNativeTextChanged(const std::wstring& text);

  void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
  void SetPos(RECT rc, bool needInvalidate = true) override;
  void SetVisible(bool visible = true) override;
  void SetInternVisible(bool visible = true) override;
  void SetEnabled(bool enabled = true) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void PaintText(cairo_t* cr) override;

 protected:
  void SyncNative();
  bool m_bReadOnly = false;
  bool m_bPassword = false;
  bool m_bVScroll = false;
  int m_nMaxChar = 255;
};

class CRichEditUI : public CEditUI {
 public:
  CRichEditUI();
  std::wstring GetClass() const override { return L"RichEditUI"; }
  bool IsMultiLine() const override { return m_bMultiLine; }
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;

 private:
  bool m_bMultiLine = true;
};
