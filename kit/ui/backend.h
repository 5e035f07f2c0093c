#pragma once
// The display side of the toolkit: GTK 3 on a desktop, or headless (tests, skinview).
// The window records, trees, messages and loops are the same for both.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/file_chooser.h"
#include "kit/ui/monitors.h"
#include "kit/ui/screen_snapshot.h"
#include "kit/ui/types.h"

class CControlUI;

enum class UiBackendKind { Auto, Headless, Gtk };
enum class CursorKind { Arrow, Hand, IBeam, Wait, SizeAll, SizeWE, SizeNS, SizeNWSE, SizeNESW };

// Chooses the backend once, on the interface thread (the calling thread becomes it). Auto
// reads PELORN_UI_BACKEND ("headless" or "gtk"); otherwise GTK when a display is reachable.
// Returns false when GTK was asked for and no display could be opened.
bool InitUI(UiBackendKind kind = UiBackendKind::Auto);
bool IsHeadlessUI();

namespace kitui {

class Backend {
 public:
  virtual ~Backend() = default;
  virtual bool Headless() const = 0;
  virtual void CreateNative(HWND) {}
  virtual void DestroyNative(HWND) {}
  virtual void SyncGeometry(HWND) {}
  virtual void SyncVisibility(HWND) {}
  virtual void SyncTitle(HWND) {}
  virtual void SyncStyle(HWND) {}  // topmost, task-bar presence
  virtual void SyncShadow(HWND) {}
  // True when see-through pixels show what lies under a window (a compositor runs).
  virtual bool Composited() const { return false; }
  virtual void Present(HWND) {}
  virtual void Minimize(HWND) {}
  virtual void Restore(HWND) {}
  virtual void SyncEnabled(HWND) {}
  virtual void SyncIcon(HWND) {}
  virtual void Invalidate(HWND, const RECT&) {}
  // Paints the window's pending invalid area now.
  virtual void Update(HWND) {}
  virtual void SetCapture(HWND) {}
  virtual void ReleaseCapture() {}
  virtual void SetCursor(HWND, CursorKind) {}
  virtual void FocusWindow(HWND) {}
  virtual SIZE ScreenSize() const { return {1920, 1080}; }
  virtual MonitorInfo PrimaryMonitor() const { return {{0, 0, ScreenSize().cx, ScreenSize().cy}, 1}; }
  // Every monitor; none means the primary one alone, all of it a work area.
  virtual std::vector<DesktopMonitor> Monitors() const { return {}; }
  virtual std::optional<POINT> PointerPosition() const { return std::nullopt; }
  virtual ScreenSnapshot TakeSnapshot() = 0;
  // False while the top-level window can still be seen (a minimise not yet carried out).
  virtual bool IsOnScreen(HWND) const { return false; }
  // Global hot keys, delivered as WM_HOTKEY; false when another program holds the key.
  virtual bool GrabHotKey(HWND hwnd, int id, UINT modifiers, UINT virtualKey) = 0;
  virtual void ReleaseHotKey(HWND hwnd, int id) = 0;
  virtual bool OffersHotKeys() const { return true; }
  // Begins moving the top-level window with the mouse (caption drag); false if not possible.
  virtual bool BeginMoveDrag(HWND, POINT) { return false; }
  // Places, updates or removes the native widget standing in for an edit control.
  virtual void SyncNativeControl(HWND, CControlUI*) {}
  virtual void RemoveNativeControl(CControlUI*) {}
  virtual bool PlaceForeignWidget(HWND, void*, const RECT&, bool) { return false; }
  virtual void RemoveForeignWidget(void*) {}
  virtual void SetToolTip(HWND, const std::wstring&) {}
  virtual bool RunChooser(HWND owner, const ChooserRequest& request,
                          std::vector<std::wstring>& chosen) = 0;
};

Backend& GetBackend();

}  // namespace kitui
