#pragma once
// Builds a control tree from a layout: the root Window element carries the window's
// attributes (size="W,H", caption, roundcorner, mininfo, maxinfo) and its Font, Default and
// Include elements; the first control element below it is the tree's root.
#include <string>

class CControlUI;
class CPaintManagerUI;

// Makes the controls the kit does not know (custom controls such as an avatar).
class IDialogBuilderCallback {
 public:
  virtual CControlUI* CreateControl(const wchar_t* pstrClass) = 0;

 protected:
  ~IDialogBuilderCallback() = default;
};

class CDialogBuilder {
 public:
  // xml: a layout name read through the manager's resources, or XML text beginning with "<".
  // Fonts and defaults go to the manager; the tree is added to parent when one is given.
  // Returns the root control, or nullptr (GetLastError says why).
  CControlUI* Create(const std::wstring& xml, const wchar_t* type = nullptr,
                     IDialogBuilderCallback* callback = nullptr, CPaintManagerUI* manager = nullptr,
                     CControlUI* parent = nullptr);
  const std::wstring& GetLastError() const { return m_error; }

  // A control of a kit class by its element name ("Button", "VerticalLayout"...), or nullptr.
  static CControlUI* CreateKnownControl(const std::wstring& className);

 private:
  std::wstring m_error;
};
