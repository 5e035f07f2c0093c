#pragma once
// A field that takes a hot key from the keyboard: a click (or the focus) sets it listening, the
// next combination that makes a hot key (hot_key_text.h) becomes its value and is notified as
// "valuechanged"; Escape or the focus leaving stops listening and keeps the value.
#include <string>

#include "kit/ui/hot_key_text.h"
#include "kit/ui/label.h"

class CKeyCaptureUI : public CLabelUI {
 public:
  std::wstring GetClass() const override { return L"KeyCaptureUI"; }

  const HotKey& GetHotKey() const { return m_key; }
  void SetHotKey(const HotKey& key);
  bool IsListening() const { return m_listening; }

  void DoEvent(TEventUI& event) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;

 private:
  void Listen(bool listening);

  HotKey m_key;
  bool m_listening = false;
  std::wstring m_prompt = L"请按下快捷键";
};
