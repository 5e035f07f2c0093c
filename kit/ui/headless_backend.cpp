#include "kit/ui/headless_backend.h"

#include <cairo.h>

#include <deque>
#include <map>

#include "kit/ui/backend.h"
#include "kit/ui/window.h"
#include "kit/ui/window_system.h"

namespace kitui {
namespace {

std::deque<std::vector<std::wstring>> g_answers;
std::optional<ChooserRequest> g_lastRequest;

class HeadlessBackend : public Backend {
 public:
  bool Headless() const override { return true; }
  void Invalidate(HWND hwnd, const RECT& rc) override {
    m_invalid[hwnd] = UnionRects(m_invalid[hwnd], rc);
  }

  // Nothing is shown, but the window paints what is pending as it would on a screen.
  void Update(HWND hwnd) override {
    auto it = m_invalid.find(hwnd);
    WindowRecord* record = FindRecord(hwnd);
    if (it == m_invalid.end() || !record) return;
    const RECT rc = it->second;
    m_invalid.erase(it);
    if (!record->wnd || rc.IsEmpty() || record->rect.IsEmpty()) return;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, record->rect.Width(), record->rect.Height());
    cairo_t* cr = cairo_create(surface);
    cairo_rectangle(cr, rc.left, rc.top, rc.Width(), rc.Height());
    cairo_clip(cr);
    record->wnd->PaintWindow(cr, rc);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }

  void DestroyNative(HWND hwnd) override { m_invalid.erase(hwnd); }

  bool RunChooser(HWND, const ChooserRequest& request, std::vector<std::wstring>& chosen) override {
    g_lastRequest = request;
    if (g_answers.empty()) return false;
    chosen = std::move(g_answers.front());
    g_answers.pop_front();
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

}  // namespace kitui
