#include "kit/ui/clipboard.h"

#include <gtk/gtk.h>

#include "kit/ui/backend.h"
#include "kit/win/encoding.h"

namespace {

std::wstring g_headlessText;

GtkClipboard* DesktopClipboard() {
  GdkDisplay* display = gdk_display_get_default();
  return display ? gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD) : nullptr;
}

}  // namespace

bool SetClipboardText(const std::wstring& shown) {
  // Line ends as programs on this desktop paste them.
  std::wstring text = shown;
  for (std::size_t at = 0; (at = text.find(L"\r\n", at)) != std::wstring::npos;) text.erase(at, 1);
  if (IsHeadlessUI()) {
    g_headlessText = text;
    return true;
  }
  GtkClipboard* clipboard = DesktopClipboard();
  if (!clipboard) return false;
  const std::string utf8 = WideToUtf8(text);
  gtk_clipboard_set_text(clipboard, utf8.c_str(), static_cast<gint>(utf8.size()));
  // Every target may be stored: a clipboard manager keeps the text once the program has gone.
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);
  return true;
}

const std::wstring& kitui::HeadlessClipboardText() { return g_headlessText; }

void StoreClipboard() {
  if (IsHeadlessUI()) return;
  if (GtkClipboard* clipboard = DesktopClipboard()) gtk_clipboard_store(clipboard);
}
