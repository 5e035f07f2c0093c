#pragma once
// An icon in the desktop's notification area with a menu: a StatusNotifierItem (ayatana
// appindicator) where a tray host watches for items, else an X11 status icon. Activating an entry
// posts WM_COMMAND with the entry's command to the window. Headless: nothing is shown.
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/types.h"

struct TrayMenuEntry {
  std::wstring label;
  WPARAM command;
};

class TrayIcon {
 public:
  // id names the item on the bus; iconFolder holds iconName.png.
  TrayIcon(HWND hwnd, const std::string& id, const std::string& iconFolder, const std::string& iconName,
           const std::wstring& title, const std::vector<TrayMenuEntry>& entries);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Whether a tray shows the icon now (a host took the item, or an X11 tray embeds the icon), so
  // a window hidden to it can be brought back.
  bool IsShown() const;

 private:
  struct Native;
  std::unique_ptr<Native> m_native;
};
