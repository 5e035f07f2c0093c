/*
 * Shows a tray icon through an appindicator with a GTK menu and turns an activated entry into a
 * posted WM_COMMAND. The constructor builds the menu first and then the indicator; their callbacks
 * reach the command values and the connection flag in Native by raw pointer, so these must not
 * move while the widgets live. Headless, both widgets stay null, which IsShown and the destructor
 * check for.
 */
#include "kit/ui/tray_icon.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <X11/Xlib.h>

#include "kit/ui/backend.h"
#include "kit/ui/messages.h"
#include "kit/win/encoding.h"

struct TrayIcon::Native {
  HWND hwnd = nullptr;
  AppIndicator* indicator = nullptr;
  GtkWidget* menu = nullptr;
  bool connected = false;  // a StatusNotifierWatcher took the item
  // Each command has its own allocation, because menu items keep its address and growing the
  // vector would move plain values.
  std::vector<std::unique_ptr<WPARAM>> commands;
};

namespace {

void OnActivate(GtkMenuItem* item, gpointer) {
  auto* hwnd = static_cast<HWND>(g_object_get_data(G_OBJECT(item), "kit-tray-hwnd"));
  const auto* command = static_cast<const WPARAM*>(g_object_get_data(G_OBJECT(item), "kit-tray-command"));
  // Posted, not sent, so the window handles the command after this GTK callback has returned.
  if (hwnd && command) PostMessage(hwnd, WM_COMMAND, *command, 0);
}

void OnConnectionChanged(AppIndicator*, gboolean connected, gpointer flag) { *static_cast<bool*>(flag) = connected; }

// The appindicator's own fallback (a GtkStatusIcon) shows only where an X11 tray owns the
// system-tray selection.
bool X11TrayRuns() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  // The selection's name ends in the screen number: _NET_SYSTEM_TRAY_S0 for screen 0.
  const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x));
  return XGetSelectionOwner(x, XInternAtom(x, name.c_str(), False)) != None;
}

}  // namespace

TrayIcon::TrayIcon(HWND hwnd, const std::string& id, const std::string& iconFolder, const std::string& iconName,
                   const std::wstring& title, const std::vector<TrayMenuEntry>& entries)
    : m_native(std::make_unique<Native>()) {
  m_native->hwnd = hwnd;
  if (IsHeadlessUI()) return;
  m_native->menu = gtk_menu_new();
  // A new GTK widget starts with a floating reference; sinking it gives this object one of its
  // own, which the destructor releases.
  g_object_ref_sink(m_native->menu);
  for (const TrayMenuEntry& entry : entries) {
    GtkWidget* item = gtk_menu_item_new_with_label(WideToUtf8(entry.label).c_str());
    m_native->commands.push_back(std::make_unique<WPARAM>(entry.command));
    g_object_set_data(G_OBJECT(item), "kit-tray-hwnd", hwnd);
    g_object_set_data(G_OBJECT(item), "kit-tray-command", m_native->commands.back().get());
    g_signal_connect(item, "activate", G_CALLBACK(OnActivate), nullptr);
    gtk_menu_shell_append(GTK_MENU_SHELL(m_native->menu), item);
  }
  gtk_widget_show_all(m_native->menu);
  m_native->indicator = app_indicator_new_with_path(id.c_str(), iconName.c_str(),
                                                    APP_INDICATOR_CATEGORY_APPLICATION_STATUS, iconFolder.c_str());
  g_signal_connect(m_native->indicator, "connection-changed", G_CALLBACK(OnConnectionChanged), &m_native->connected);
  app_indicator_set_title(m_native->indicator, WideToUtf8(title).c_str());
  app_indicator_set_menu(m_native->indicator, GTK_MENU(m_native->menu));
  app_indicator_set_status(m_native->indicator, APP_INDICATOR_STATUS_ACTIVE);
}

TrayIcon::~TrayIcon() {
  if (m_native->indicator) {
    // Something else may still hold a reference to the indicator after the unref below, so the
    // handler that writes into Native is removed first.
    g_signal_handlers_disconnect_by_data(m_native->indicator, &m_native->connected);
    g_object_unref(m_native->indicator);
  }
  if (m_native->menu) g_object_unref(m_native->menu);
}

bool TrayIcon::IsShown() const { return m_native->indicator && (m_native->connected || X11TrayRuns()); }
