/*
 * Stands in for a desktop where there is none: windows paint into surfaces that are thrown away,
 * choosers take queued answers, and the screen and hot keys are what the driver has set. That
 * state is file-wide, so the free functions at the end work without a backend object and share it
 * with any that exists. Only the areas waiting to be painted belong to the object. Nothing locks,
 * so the driver and the windows must use the same thread.
 */
#include "kit/ui/headless_backend.h"

#include <cairo.h>

#include <deque>
#include <map>
#include <set>
#include <utility>

#include "kit/ui/backend.h"
#include "kit/ui/messages.h"
#include "kit/ui/window.h"
#include "kit/ui/window_system.h"

namespace kitui {
namespace {

// Used up from the front, one answer for each chooser run.
std::deque<std::vector<std::wstring>> g_answers;
std::optional<ChooserRequest> g_lastRequest;

MonitorInfo g_monitor{{0, 0, 1920, 1080}, 1};
CairoSurfacePtr g_screenPicture;
std::string g_snapshotError;

using KeyCombo = std::pair<UINT, UINT>;
struct HotKeyOwner {
  HWND hwnd;
  int id;
};
// Keyed by the combination, so each has one owner at most.
std::map<KeyCombo, HotKeyOwner> g_hotKeys;
std::set<KeyCombo> g_heldElsewhere;

// A copy of the picture (or white) at the monitor's device size.
CairoSurfacePtr ScreenPicture() {
  const int w = g_monitor.rect.Width() * g_monitor.scale, h = g_monitor.rect.Height() * g_monitor.scale;
  CairoSurfacePtr copy(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
  cairo_t* cr = cairo_create(copy.get());
  // White goes first and stays wherever the picture does not reach.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  if (g_screenPicture) {
    cairo_set_source_surface(cr, g_screenPicture.get(), 0, 0);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  // Set after the drawing, so that the drawing itself is in device pixels.
  cairo_surface_set_device_scale(copy.get(), g_monitor.scale, g_monitor.scale);
  return copy;
}

class HeadlessBackend : public Backend {
 public:
  bool Headless() const override { return true; }
  void Invalidate(HWND hwnd, const RECT& rc) override {
    // Areas add up to one rectangle until Update takes it; a window without an entry starts from a
    // default RECT.
    m_invalid[hwnd] = UnionRects(m_invalid[hwnd], rc);
  }

  // Nothing is shown, but the window paints what is pending as it would on a screen.
  void Update(HWND hwnd) override {
    auto it = m_invalid.find(hwnd);
    WindowRecord* record = FindRecord(hwnd);
    if (it == m_invalid.end() || !record) return;
    const RECT rc = it->second;
    // Erased before painting, so that an Invalidate made while the window paints is kept for the
    // next Update.
    m_invalid.erase(it);
    if (!record->wnd || rc.IsEmpty() || record->rect.IsEmpty()) return;
    // The size of the window in layout units, with no scale applied. The pixels are dropped; what
    // counts is that the window's painting code runs.
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, record->rect.Width(), record->rect.Height());
    cairo_t* cr = cairo_create(surface);
    cairo_rectangle(cr, rc.left, rc.top, rc.Width(), rc.Height());
    cairo_clip(cr);
    record->wnd->PaintWindow(cr, rc);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }

  void DestroyNative(HWND hwnd) override {
    m_invalid.erase(hwnd);
    // The combinations of a destroyed window become free for others.
    std::erase_if(g_hotKeys, [hwnd](const auto& entry) { return entry.second.hwnd == hwnd; });
  }

  SIZE ScreenSize() const override { return {g_monitor.rect.Width(), g_monitor.rect.Height()}; }
  MonitorInfo PrimaryMonitor() const override { return g_monitor; }
  ScreenSnapshot TakeSnapshot() override {
    // The error travels with a null picture.
    if (!g_snapshotError.empty()) return {nullptr, g_monitor.scale, g_snapshotError};
    return {ScreenPicture(), g_monitor.scale, {}};
  }

  bool IsOnScreen(HWND hwnd) const override {
    const WindowRecord* record = FindRecord(hwnd);
    return record && record->visible && !record->minimized;
  }

  bool GrabHotKey(HWND hwnd, int id, UINT modifiers, UINT virtualKey) override {
    const KeyCombo combo{modifiers, virtualKey};
    if (g_heldElsewhere.contains(combo)) return false;
    auto it = g_hotKeys.find(combo);
    // The same window and id may register their combination again; another owner makes the call
    // fail.
    if (it != g_hotKeys.end() && (it->second.hwnd != hwnd || it->second.id != id)) return false;
    g_hotKeys[combo] = {hwnd, id};
    return true;
  }

  void ReleaseHotKey(HWND hwnd, int id) override {
    std::erase_if(g_hotKeys, [&](const auto& entry) { return entry.second.hwnd == hwnd && entry.second.id == id; });
  }

  bool RunChooser(HWND, const ChooserRequest& request, std::vector<std::wstring>& chosen) override {
    // Kept even when no answer is queued, so the driver can still look at the request. An empty
    // queue acts like a cancelled chooser.
    g_lastRequest = request;
    if (g_answers.empty()) return false;
    chosen = std::move(g_answers.front());
    g_answers.pop_front();
    // Only OpenFiles may give several paths: three queued for another mode are cut to the first.
    if (request.mode != ChooserMode::OpenFiles && chosen.size() > 1) chosen.resize(1);
    return !chosen.empty();
  }

 private:
  std::map<HWND, RECT> m_invalid;
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

void QueueChooserAnswer(std::vector<std::wstring> answer) { g_answers.push_back(std::move(answer)); }
std::size_t PendingChooserAnswers() { return g_answers.size(); }
std::optional<ChooserRequest> LastChooserRequest() { return g_lastRequest; }

void SetHeadlessScreen(const MonitorInfo& monitor, cairo_surface_t* picture) {
  g_monitor = monitor;
  // Takes a reference of its own, so the caller keeps and releases its own as before; the former
  // picture's reference is dropped.
  g_screenPicture.reset(picture ? cairo_surface_reference(picture) : nullptr);
}

void FailHeadlessSnapshots(const std::string& error) { g_snapshotError = error; }

void HoldHotKeyElsewhere(UINT modifiers, UINT virtualKey, bool held) {
  if (held) g_heldElsewhere.insert({modifiers, virtualKey});
  else g_heldElsewhere.erase({modifiers, virtualKey});
}

bool DeliverHotKey(UINT modifiers, UINT virtualKey) {
  // The modifiers must match exactly: a key registered with Ctrl is not found by Ctrl+Shift.
  auto it = g_hotKeys.find({modifiers, virtualKey});
  return it != g_hotKeys.end() &&
         PostMessage(it->second.hwnd, WM_HOTKEY, static_cast<WPARAM>(it->second.id), MAKELPARAM(modifiers, virtualKey));
}

}  // namespace kitui
