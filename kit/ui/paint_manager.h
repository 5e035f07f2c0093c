#pragma once
// The paint manager of one window: owns the control tree built from the layout, the fonts,
// default attributes, pictures and option groups, lays the tree out, paints it and turns the
// window's mouse, key and timer messages into control events and notifications.
#include <cairo.h>

#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "kit/ui/control.h"
#include "kit/ui/notify.h"
#include "kit/ui/render.h"
#include "kit/ui/skin_package.h"
#include "kit/ui/types.h"
#include "kit/ui/window_edge.h"

class IMessageFilterUI {
 public:
  virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) = 0;

 protected:
  ~IMessageFilterUI() = default;
};

class CPaintManagerUI : public SkinResources {
 public:
  CPaintManagerUI();
  ~CPaintManagerUI();
  CPaintManagerUI(const CPaintManagerUI&) = delete;
  CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

  // Process-wide: the program's module (kept for the windows' resource lookups), and where
  // file-kind layouts are read from.
  static void SetInstance(HINSTANCE instance);
  static HINSTANCE GetInstance();
  static void SetResourcePath(const std::wstring& folder);
  static const std::wstring& GetResourcePath();

  void Init(HWND hwnd);
  HWND GetPaintWindow() const { return m_hWnd; }
  // Where layouts and pictures are read from: a package, or files under a folder.
  void SetResourcePackage(const SkinPackage* package) { m_package = package; }
  const SkinPackage* GetResourcePackage() const { return m_package; }
  void SetResourceFolder(const std::wstring& folder) { m_folder = folder; }
  // Reads a resource by name: an absolute path from disk, else from the package or folder.
  bool ReadResource(const std::wstring& name, std::string& bytes) const;

  bool AttachDialog(CControlUI* root);
  CControlUI* GetRoot() const { return m_pRoot.get(); }
  // Forgets a control that is being deleted (focus, hover, timers).
  void ReapControl(CControlUI* control);
  CControlUI* FindControl(const std::wstring& name) const;
  CControlUI* FindControl(POINT pt) const;
  CControlUI* FindSubControlByName(CControlUI* parent, const std::wstring& name) const;
  // The named control as a T (FindControl<CButtonUI>(L"okbtn")): nullptr, with a message on
  // stderr naming the window, the control and the type, when the name is missing or the
  // control is of another kind, so a window never works on a control it did not expect.
  template <class T>
  T* FindControl(const std::wstring& name) const {
    return Checked<T>(FindControl(name), name);
  }
  template <class T>
  T* FindSubControlByName(CControlUI* parent, const std::wstring& name) const {
    return Checked<T>(FindSubControlByName(parent, name), name);
  }

  // Window attributes from the layout's root element.
  SIZE GetInitSize() const { return m_szInitWindowSize; }
  void SetInitSize(int cx, int cy) { m_szInitWindowSize = {cx, cy}; }
  RECT GetCaptionRect() const { return m_rcCaption; }
  void SetCaptionRect(const RECT& rc) { m_rcCaption = rc; }
  SIZE GetRoundCorner() const { return m_szRoundCorner; }
  void SetRoundCorner(int cx, int cy) { m_szRoundCorner = {cx, cy}; }
  const WindowShadow& GetShadow() const { return m_shadow; }
  WindowShadow& Shadow() { return m_shadow; }
  SIZE GetMinInfo() const { return m_szMinWindow; }
  void SetMinInfo(int cx, int cy) { m_szMinWindow = {cx, cy}; }
  SIZE GetMaxInfo() const { return m_szMaxWindow; }
  void SetMaxInfo(int cx, int cy) { m_szMaxWindow = {cx, cy}; }
  bool IsCaptionPoint(POINT pt) const;

  // Fonts by id; the default font serves controls without a font attribute.
  void AddFont(int id, const std::wstring& name, int size, bool bold, bool underline,
               bool italic, bool isDefault);
  const TFontInfo* GetFontInfo(int id) const override;
  DWORD GetDefaultDisabledColor() const { return 0xFFA7A6AA; }
  DWORD GetDefaultFontColor() const { return 0xFF000000; }
  void AddDefaultAttributeList(const std::wstring& controlName, const std::wstring& list);
  std::wstring GetDefaultAttributeList(const std::wstring& controlName) const;
  // A picture from the package by name, or a file by absolute path (read again when the file
  // changes, as a downloaded avatar does); nullptr when missing or not a picture.
  const TImageInfo* GetImage(const std::wstring& name) override;

  std::vector<CControlUI*>* GetOptionGroup(const std::wstring& group);
  void AddOptionGroup(const std::wstring& group, CControlUI* control);
  void RemoveOptionGroup(const std::wstring& group, CControlUI* control);

  // Control timers (GIF frames and the like), carried by the window's timer messages.
  bool SetTimer(CControlUI* control, UINT id, UINT elapseMs);
  bool KillTimer(CControlUI* control, UINT id);
  void KillTimers(CControlUI* control);

  CControlUI* GetFocus() const { return m_pFocus; }
  void SetFocus(CControlUI* control);
  CControlUI* GetHotControl() const { return m_pEventHover; }
  void SetCapture();
  void ReleaseCapture();

  bool AddNotifier(INotifyUI* notifier);
  bool RemoveNotifier(INotifyUI* notifier);
  void SendNotify(CControlUI* control, const std::wstring& type, WPARAM wParam = 0,
                  LPARAM lParam = 0);
  bool AddPreMessageFilter(IMessageFilterUI* filter);
  bool RemovePreMessageFilter(IMessageFilterUI* filter);
  LRESULT PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled);
  // Handles the window messages the tree needs; true when the message was consumed.
  bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);

  void NeedUpdate() { m_bUpdateNeeded = true; }
  void Invalidate(const RECT& rc);
  void Invalidate();
  // Lays the tree out to the window's client size when something changed.
  void UpdateLayout();
  // Paints the whole tree into cr (window coordinates), clipped to the window's round corners.
  void Paint(cairo_t* cr, const RECT& rcPaint);

 private:
  template <class T>
  T* Checked(CControlUI* control, const std::wstring& name) const {
    T* typed = dynamic_cast<T*>(control);
    if (!typed) ReportLookupFailure(control, name, typeid(T));
    return typed;
  }
  void ReportLookupFailure(CControlUI* found, const std::wstring& name, const std::type_info& wanted) const;
  CControlUI* ControlAt(POINT pt) const;
  void SendEvent(CControlUI* control, int type, POINT pt, WPARAM wParam = 0, LPARAM lParam = 0);

  HWND m_hWnd = nullptr;
  const SkinPackage* m_package = nullptr;
  std::wstring m_folder;
  std::unique_ptr<CControlUI> m_pRoot;
  SIZE m_szInitWindowSize{};
  RECT m_rcCaption{};
  SIZE m_szRoundCorner{};
  SIZE m_szMinWindow{};
  WindowShadow m_shadow;
  SIZE m_szMaxWindow{};
  std::map<int, std::unique_ptr<TFontInfo>> m_fonts;
  int m_defaultFont = -1;
  std::map<std::wstring, std::wstring> m_defaultAttrs;
  std::map<std::wstring, std::shared_ptr<TImageInfo>> m_images;
  std::map<std::wstring, std::vector<CControlUI*>> m_optionGroups;
  struct TimerInfo {
    CControlUI* control;
    UINT localId;
    UINT windowId;
  };
  std::vector<TimerInfo> m_timers;
  UINT m_nextTimerId = 0x10000;
  std::vector<INotifyUI*> m_notifiers;
  std::vector<IMessageFilterUI*> m_preFilters;
  CControlUI* m_pFocus = nullptr;
  CControlUI* m_pEventHover = nullptr;
  CControlUI* m_pEventClick = nullptr;
  bool m_bMouseCapture = false;
  bool m_bUpdateNeeded = true;
  SIZE m_laidOutSize{-1, -1};
};
