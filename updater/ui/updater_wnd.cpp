#include "updater/ui/updater_wnd.h"

void ShowUpdaterWindow(CWindowWnd& window, const wchar_t* title) {
  // A window whose layout cannot be built has said why on stderr; the run goes on without it.
  if (!window.Create(nullptr, title, kUpdaterWindowStyle, WS_EX_WINDOWEDGE)) return;
  window.CenterWindow();
  window.ShowModal();
  if (IsWindow(window)) DestroyWindow(window);
}
