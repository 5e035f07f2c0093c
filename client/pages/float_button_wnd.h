/*
 * One name serves twice: with ".xml" added it is the layout to load, and unchanged it is the
 * button InitWindow looks up in that layout. A click then runs the callback given to the
 * constructor, so the page needs no message of its own for it.
 */
#pragma once
// The small windows floating over the picture view of a page: one button of the window's size
// whose click the page handles.
#include <functional>
#include <string>

#include "kit/ui/ui.h"

class FloatButtonWnd : public WindowImplBase {
 public:
  FloatButtonWnd(const wchar_t* className, std::wstring buttonName, std::function<void()> onClick)
      : m_className(className), m_buttonName(std::move(buttonName)), m_onClick(std::move(onClick)) {}

  const wchar_t* GetWindowClassName() const override { return m_className; }
  std::wstring GetSkinFile() override { return m_buttonName + L".xml"; }
  UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
  int GetResourceID() const override { return 129; }

  void InitWindow() override;
  void OnClick(TNotifyUI& msg) override;
  void SetButtonEnabled(bool enabled);

 private:
  // The pointer is kept, not the text, so it must outlive the window; the classes below pass
  // literals.
  const wchar_t* m_className;
  std::wstring m_buttonName;
  std::function<void()> m_onClick;
  // Null until InitWindow has run; SetButtonEnabled does nothing before that.
  CButtonUI* m_button = nullptr;
};

// "重新上传"
class UploadBtn : public FloatButtonWnd {
 public:
  explicit UploadBtn(std::function<void()> onClick) : FloatButtonWnd(L"uploadbtn", L"uploadbtn", std::move(onClick)) {}
};

// "删除"
class DeleteBtn : public FloatButtonWnd {
 public:
  explicit DeleteBtn(std::function<void()> onClick) : FloatButtonWnd(L"deletebtn", L"deletebtn", std::move(onClick)) {}
};
