/*
 * Keeps one GTK widget for each edit control, in a map keyed by the control, and carries text both
 * ways. Sync makes the widget when needed, then pushes text, flags, colours and place into it; the
 * widget's "changed" signal brings typed text back to the control. The updating flag in the map
 * entry keeps the first direction from echoing into the second. The map and the signal targets
 * hold bare pointers, so a control must be removed, or its window forgotten, before it is deleted.
 */
#include "kit/ui/gtk_native_edits.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "kit/ui/edit.h"
#include "kit/ui/gtk_native.h"
#include "kit/ui/paint_manager.h"
#include "kit/win/encoding.h"

namespace kitui {
namespace {

// The top byte is the alpha, brought from 0-255 to 0-1: 0x80 becomes 0.502.
std::string CssColor(DWORD argb) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "rgba(%u,%u,%u,%.3f)", (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF,
                ((argb >> 24) & 0xFF) / 255.0);
  return buf;
}

}  // namespace

void NativeEdits::Sync(HWND hwnd, CControlUI* control) {
  auto* edit = dynamic_cast<CEditUI*>(control);
  Native* native = NativeOf(hwnd);
  if (!edit || !native) return;
  auto it = m_edits.find(control);
  if (it == m_edits.end()) it = m_edits.emplace(control, Make(hwnd, native->fixed, edit)).first;
  EditWidget& w = it->second;
  // Setting the text below emits "changed" before the call returns; the handlers see this flag and
  // do not report the control's own text back to it.
  w.updating = true;
  const std::string text = WideToUtf8(edit->GetText());
  if (GTK_IS_ENTRY(w.inner)) {
    GtkEntry* entry = GTK_ENTRY(w.inner);
    if (text != gtk_entry_get_text(entry)) gtk_entry_set_text(entry, text.c_str());
    gtk_editable_set_editable(GTK_EDITABLE(entry), !edit->IsReadOnly());
    gtk_entry_set_visibility(entry, !edit->IsPasswordMode());
    // GTK takes 0 as no limit, so a negative maximum means none as well.
    gtk_entry_set_max_length(entry, std::max(edit->GetMaxChar(), 0));
  } else {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w.inner));
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* current = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    // Replacing the text moves the cursor, so a buffer that already holds it is left alone.
    if (text != current) gtk_text_buffer_set_text(buffer, text.c_str(), static_cast<int>(text.size()));
    g_free(current);
    gtk_text_view_set_editable(GTK_TEXT_VIEW(w.inner), !edit->IsReadOnly());
    gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(w.inner), !edit->IsReadOnly());
  }
  gtk_widget_set_sensitive(w.outer, edit->IsEnabled());
  w.updating = false;
  const double s = ScaleOf(hwnd);
  Style(w, edit, s);
  const RECT rc = edit->GetPos();
  const RECT pad = edit->GetTextPadding();
  // One unit inside the padding. A control at (10, 10)-(110, 34) with a padding of 4 on each side
  // gives (15, 15)-(105, 29); at scale 1.5 the widget goes to (23, 23) and measures 135 × 21
  // pixels.
  RECT box{rc.left + pad.left + 1, rc.top + pad.top + 1, rc.right - pad.right - 1, rc.bottom - pad.bottom - 1};
  // A hidden widget keeps its map entry and its text, and a later Sync can show it again.
  if (box.IsEmpty() || !edit->IsVisible()) {
    gtk_widget_hide(w.outer);
    return;
  }
  gtk_fixed_move(GTK_FIXED(native->fixed), w.outer, Px(box.left, s), Px(box.top, s));
  gtk_widget_set_size_request(w.outer, std::max(Px(box.Width(), s), 1), std::max(Px(box.Height(), s), 1));
  gtk_widget_show_all(w.outer);
}

void NativeEdits::Remove(CControlUI* control) {
  auto it = m_edits.find(control);
  if (it == m_edits.end()) return;
  // The outer widget takes the inner one with it: a text view goes with its scrolled window.
  gtk_widget_destroy(it->second.outer);
  m_edits.erase(it);
}

void NativeEdits::ForgetWindow(HWND hwnd) {
  std::erase_if(m_edits, [hwnd](const auto& entry) { return entry.second.hwnd == hwnd; });
}

void NativeEdits::Rescale(HWND hwnd) {
  // Each control met here has its entry already, so Sync only updates it and the map does not grow
  // while it is walked.
  for (auto& [control, edit] : m_edits)
    if (edit.hwnd == hwnd) Sync(hwnd, control);
}

// The new widget sits at (0, 0) until Sync places it. It is not in the map yet, so a "changed"
// signal at this stage would find no entry and be dropped.
NativeEdits::EditWidget NativeEdits::Make(HWND hwnd, GtkWidget* fixed, CEditUI* edit) {
  EditWidget w{hwnd, nullptr, nullptr, std::unique_ptr<GtkCssProvider, CssUnref>(gtk_css_provider_new())};
  if (edit->IsMultiLine()) {
    w.inner = gtk_text_view_new();
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(w.inner), GTK_WRAP_WORD_CHAR);
    w.outer = gtk_scrolled_window_new(nullptr, nullptr);
    // Lines wrap, so nothing scrolls sideways. GTK_POLICY_EXTERNAL shows no bar but keeps the
    // height from following the text, as GTK_POLICY_NEVER would make it do.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(w.outer), GTK_POLICY_NEVER,
                                   edit->HasVScroll() ? GTK_POLICY_AUTOMATIC : GTK_POLICY_EXTERNAL);
    gtk_container_add(GTK_CONTAINER(w.outer), w.inner);
    ConnectChanged(gtk_text_view_get_buffer(GTK_TEXT_VIEW(w.inner)), G_CALLBACK(OnBufferChanged), edit);
  } else {
    w.inner = w.outer = gtk_entry_new();
    gtk_entry_set_has_frame(GTK_ENTRY(w.inner), FALSE);
    // As narrow as its control, also in a window drawn smaller.
    gtk_entry_set_width_chars(GTK_ENTRY(w.inner), 1);
    ConnectChanged(w.inner, G_CALLBACK(OnEntryChanged), edit);
  }
  gtk_style_context_add_provider(gtk_widget_get_style_context(w.inner), GTK_STYLE_PROVIDER(w.css.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_fixed_put(GTK_FIXED(fixed), w.outer, 0, 0);
  return w;
}

// A colour of 0 counts as not set and gives black text on white. Text is forced opaque, while the
// background keeps its alpha. Loading the provider again replaces its former rules, so this can
// run at every Sync.
void NativeEdits::Style(EditWidget& w, CEditUI* edit, double scale) {
  const TFontInfo* font = edit->GetManager() ? edit->GetManager()->GetFontInfo(edit->GetFont()) : FallbackFont();
  const DWORD text = edit->GetTextColor() ? edit->GetTextColor() : 0xFF000000;
  const DWORD back = edit->GetBkColor() ? edit->GetBkColor() : 0xFFFFFFFF;
  const char* node = GTK_IS_ENTRY(w.inner) ? "entry" : "textview, textview text";
  const std::string css = std::string(node) + " { font-family: \"Noto Sans CJK SC\"; font-size: " +
                          std::to_string(std::max(Px(font->size, scale), 1)) + "px; color: " + CssColor(text | 0xFF000000) +
                          "; background-color: " + CssColor(back) +
                          "; border: none; box-shadow: none; padding: 0; min-height: 0; }";
  gtk_css_provider_load_from_data(w.css.get(), css.c_str(), -1, nullptr);
}

void NativeEdits::ConnectChanged(gpointer instance, GCallback handler, CEditUI* edit) {
  // The connection owns the SignalTarget: GLib calls the deleter when the handler is disconnected
  // or the instance goes.
  g_signal_connect_data(instance, "changed", handler, new SignalTarget{this, edit},
                        [](gpointer data, GClosure*) { delete static_cast<SignalTarget*>(data); },
                        GConnectFlags(0));
}

void NativeEdits::OnEntryChanged(GtkEditable* editable, gpointer data) {
  const auto* target = static_cast<SignalTarget*>(data);
  auto it = target->edits->m_edits.find(target->edit);
  // The look-up comes before the control is touched, so a control already removed is not called.
  if (it == target->edits->m_edits.end() || it->second.updating) return;
  target->edit->OnNativeTextChanged(Utf8ToWide(gtk_entry_get_text(GTK_ENTRY(editable))));
}

void NativeEdits::OnBufferChanged(GtkTextBuffer* buffer, gpointer data) {
  const auto* target = static_cast<SignalTarget*>(data);
  auto it = target->edits->m_edits.find(target->edit);
  if (it == target->edits->m_edits.end() || it->second.updating) return;
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  // Unlike the entry's text, this is a copy that must be freed.
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  target->edit->OnNativeTextChanged(Utf8ToWide(text));
  g_free(text);
}

}  // namespace kitui
