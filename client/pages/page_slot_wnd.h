#pragma once
// A page of the main window shown from its layout alone, holding its place until the page's own
// behaviour is built.
#include <string>

#include "kit/ui/ui.h"

class PageSlotWnd : public WindowImplBase {
 public:
  PageSlotWnd(const wchar_t* className, std::wstring layout) : m_className(className), m_layout(std::move(layout)) {}

  const wchar_t* GetWindowClassName() const override { return m_className; }
  std::wstring GetSkinFile() override { return m_layout; }
  UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
  int GetResourceID() const override { return 129; }

 private:
  const wchar_t* m_className;
  std::wstring m_layout;
};
