// The toolkit's screen pieces on a real X display (its own Xvfb with a window manager): global hot
// keys by key grabs, the screen overlay's kind and input grab, key messages with their modifiers,
// snapshots of every monitor from the root window, the monitor under the pointer, waiting for a minimised window to leave
// the screen; and in a Wayland session the desktop portal (a stand-in on a private session bus):
// snapshots through its Screenshot interface, none without it, hot keys bound through GlobalShortcuts.
#include <cairo.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/ui/global_hot_key.h"
#include "kit/ui/monitors.h"
#include "kit/ui/off_screen_wait.h"
#include "kit/ui/screen_snapshot.h"
#include "kit/ui/test_driver.h"
#include "kit/ui/ui.h"
#include "tests/support/child_process.h"
#include "tests/support/private_bus.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_monitors.h"
#include "tests/support/xvfb.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// GoogleTest sets environments up in the order they are registered and tears them down in reverse.
// This one must stay above the one for the window manager and bus, which need the display.
const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

// Held by pointer so that the folder is made in SetUp and removed in TearDown, not at static
// construction and exit.
std::unique_ptr<TempFolder> g_folder;
pid_t g_windowManager = -1;
pid_t g_bus = -1;

// A window manager on the display and a private session bus for the portal's stand-in.
class ScreenWorld : public ::testing::Environment {
 public:
  void SetUp() override {
    g_folder = std::make_unique<TempFolder>("kit-ui-screen-test");
    // Activating and minimising windows below depend on a window manager; a bare X server has
    // none.
    g_windowManager = SpawnProgram({"/usr/bin/openbox"});
    // A bus of the test's own: a desktop's real portal would take the name the stand-in is meant to have.
    g_bus = StartPrivateBus(g_folder->path(), g_folder->path() / "services");
    ASSERT_GT(g_bus, 0);
    // Keeps GTK from looking for the accessibility bus.
    setenv("NO_AT_BRIDGE", "1", 1);
    // The session variables are settled before InitUI, so a Wayland desktop running the tests does
    // not leak in. The portal tests set WAYLAND_DISPLAY again for themselves.
    unsetenv("WAYLAND_DISPLAY");
    setenv("XDG_SESSION_TYPE", "x11", 1);
    ASSERT_TRUE(InitUI(UiBackendKind::Gtk)) << "no X display";
  }
  void TearDown() override {
    // The programs stop before the folder goes, because the bus was started with paths inside it.
    StopProgram(g_bus);
    StopProgram(g_windowManager);
    g_folder.reset();
  }
};
const auto* const kWorld = ::testing::AddGlobalTestEnvironment(new ScreenWorld);

// A window that paints one colour and notes the hot keys and keys that reach it.
class ProbeWnd : public CWindowWnd {
 public:
  // The default paints pure red, 0xFF0000, the exact colour that Red looks for in a snapshot.
  explicit ProbeWnd(double red = 1) : m_red(red) {}
  const wchar_t* GetWindowClassName() const override { return L"ProbeWnd"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    // For a hot key wParam is the registered id, and lParam holds the modifiers in its low word
    // and the key in its high word. For a key press wParam is the key and lParam the modifiers.
    if (uMsg == WM_HOTKEY) hotKeys.push_back({wParam, lParam});
    if (uMsg == WM_KEYDOWN) keys.push_back({wParam, lParam});
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  }
  void PaintWindow(cairo_t* cr, const RECT&) override {
    cairo_set_source_rgb(cr, m_red, 0, 0);
    cairo_paint(cr);
  }
  struct Message {
    WPARAM wParam;
    LPARAM lParam;
  };
  std::vector<Message> hotKeys, keys;

 private:
  double m_red;
};

// Without a line break find gives npos and substr returns the whole text, so empty output stays
// empty and callers can test for it.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// No window is named, so xdotool feeds the keys in through the X server like typed ones, and key
// grabs take effect.
void Key(const std::string& keys) { RunCommand("xdotool key " + keys); }

// ---- X11 ----

TEST(X11Screen, HotKeyArrivesWithAndWithoutNumLockAndIsTakenWhenAnotherClientHoldsIt) {
  ProbeWnd wnd;
  ASSERT_NE(wnd.Create(nullptr, L"hot-key-probe", WS_POPUP, 0, 10, 10, 50, 50), nullptr);
  // An X key grab matches the exact modifier state, and NumLock counts as a modifier. The
  // registration therefore has to cover ctrl+2 both with and without it.
  ASSERT_TRUE(RegisterHotKey(wnd, 10000, MOD_CONTROL, '2'));
  Key("ctrl+2");
  ASSERT_TRUE(uitest::WaitUntil([&] { return wnd.hotKeys.size() == 1; }, 5s));
  EXPECT_EQ(wnd.hotKeys[0].wParam, 10000u);
  EXPECT_EQ(wnd.hotKeys[0].lParam, MAKELPARAM(MOD_CONTROL, '2'));
  Key("Num_Lock");
  Key("ctrl+2");
  EXPECT_TRUE(uitest::WaitUntil([&] { return wnd.hotKeys.size() == 2; }, 5s)) << "with NumLock on";
  // Turns NumLock off again, since its state belongs to the display that the later tests share.
  Key("Num_Lock");
  Key("2");
  // Here the wait is meant to run out: half a second in which no third message may arrive.
  EXPECT_FALSE(uitest::WaitUntil([&] { return wnd.hotKeys.size() > 2; }, 500ms)) << "2 alone is no hot key";

  EXPECT_TRUE(UnregisterHotKey(wnd, 10000));
  const pid_t holder = SpawnProgram({PELORN_TESTS_DIR "/pelorn-hold-hot-key"});
  // The helper gives no sign that it holds the key, so it gets half a second to start and grab it.
  g_usleep(500000);
  // X refuses a grab of a combination that another client already holds.
  EXPECT_FALSE(RegisterHotKey(wnd, 10000, MOD_CONTROL, '2'));
  StopProgram(holder);
  // The server frees the grab only once it has noticed that the holder's connection is gone, so
  // registration is retried until it succeeds.
  EXPECT_TRUE(uitest::WaitUntil([&] { return RegisterHotKey(wnd, 10000, MOD_CONTROL, '2'); }, 5s)) << "free again";
}

TEST(X11Screen, OverlayIsLeftAloneByTheWindowManagerAndTakesTheKeyboard) {
  ProbeWnd other(0.2);
  ASSERT_NE(other.Create(nullptr, L"focused-probe", WS_POPUP, 0, 300, 300, 200, 100), nullptr);
  other.ShowWindow();
  ASSERT_TRUE(uitest::WaitUntil([] { return !FirstLine(RunCommand("xdotool search --onlyvisible --name ^focused-probe$")).empty(); }, 5s));
  // Activation needs a mapped window, hence the wait before it. With --sync xdotool returns only
  // after the window is active, so the probe has the focus before the overlay appears.
  RunCommand("xdotool search --onlyvisible --name ^focused-probe$ windowactivate --sync");

  ProbeWnd overlay;
  ASSERT_NE(overlay.Create(nullptr, L"overlay-probe", WS_POPUP, WS_EX_SCREENOVERLAY, 0, 0, 400, 300), nullptr);
  overlay.ShowWindow();
  std::string id;
  // The assignment inside the condition keeps the id of the successful search for the xwininfo
  // calls below.
  ASSERT_TRUE(uitest::WaitUntil([&] { return !(id = FirstLine(RunCommand("xdotool search --onlyvisible --name ^overlay-probe$"))).empty(); }, 5s));
  // Override-redirect windows are neither placed nor decorated by a window manager, so the overlay
  // must sit exactly at 0.
  EXPECT_NE(RunCommand("xwininfo -id " + id).find("Override Redirect State: yes"), std::string::npos);
  EXPECT_NE(RunCommand("xwininfo -id " + id).find("Absolute upper-left X:  0"), std::string::npos);

  Key("Escape");
  Key("shift+a");
  // Two messages for Escape and shift+a: pressing shift itself is not reported as a key.
  ASSERT_TRUE(uitest::WaitUntil([&] { return overlay.keys.size() == 2; }, 5s)) << "the grab brings every key";
  EXPECT_EQ(overlay.keys[0].wParam, VK_ESCAPE);
  // The key is the code of the letter key, 'A', and shift is reported separately in lParam.
  EXPECT_EQ(overlay.keys[1].wParam, WPARAM{'A'});
  EXPECT_EQ(overlay.keys[1].lParam, LPARAM{MOD_SHIFT});
  EXPECT_TRUE(other.keys.empty());

  overlay.ShowWindow(false);
  // A condition that is never true just runs the message loop for the given time, here so that
  // hiding takes effect before the next key.
  uitest::WaitUntil([] { return false; }, 200ms);
  Key("Escape");
  uitest::WaitUntil([] { return false; }, 300ms);
  EXPECT_EQ(overlay.keys.size(), 2u) << "hidden, the overlay lets the keyboard go";
}

// The red part of a snapshot's rectangle, in device pixels.
bool Red(const ScreenSnapshot& shot, int x, int y) {
  cairo_surface_t* s = shot.picture.get();
  // A missing picture or a point outside it counts as not red, so a false result alone does not
  // prove that another colour was seen.
  if (!s || x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) || y >= cairo_image_surface_get_height(s))
    return false;
  // Cairo requires a flush before the pixels are read directly.
  cairo_surface_flush(s);
  const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
  // The mask drops the top byte, which is alpha or unused depending on the surface format.
  return (row[x] & 0xFFFFFF) == 0xFF0000;
}

TEST(X11Screen, SnapshotIsTheVirtualScreenOfTheRootWindowAtItsPlace) {
  ProbeWnd red;
  // The red window covers x 700 to 800 and y 100 to 180, so (750, 140) is its centre.
  ASSERT_NE(red.Create(nullptr, L"red-probe", WS_POPUP, WS_EX_SCREENOVERLAY, 700, 100, 100, 80), nullptr);
  red.ShowWindow(true, false);
  ASSERT_TRUE(uitest::WaitUntil([] { return !RunCommand("xdotool search --onlyvisible --name ^red-probe$").empty(); }, 5s));
  // The search only shows that the window is mapped; this leaves time for its colour to be
  // painted.
  uitest::WaitUntil([] { return false; }, 300ms);

  ScreenSnapshot whole = TakeScreenSnapshot();
  ASSERT_TRUE(whole.picture) << whole.error;
  EXPECT_EQ(cairo_image_surface_get_width(whole.picture.get()), 1280);
  EXPECT_TRUE(Red(whole, 750, 140));

  // Two monitors, one above the other, on the right half of the screen: the capture takes both,
  // and nothing of the left half.
  XMonitors monitors({{"PELORN-TOP", {640, 0, 1280, 512}, true}, {"PELORN-BOTTOM", {640, 512, 1280, 1024}, false}});
  ASSERT_TRUE(monitors.ok());
  // The toolkit may learn of the new monitors with a delay, so the area is polled. Snapshots taken
  // earlier could still have the old size.
  EXPECT_TRUE(uitest::WaitUntil([] { return CaptureArea().rect == RECT{640, 0, 1280, 1024}; }, 5s));
  EXPECT_EQ(PrimaryMonitor().rect, (RECT{640, 0, 1280, 512}));
  ScreenSnapshot right = TakeScreenSnapshot();
  ASSERT_TRUE(right.picture) << right.error;
  EXPECT_EQ(cairo_image_surface_get_width(right.picture.get()), 640);
  EXPECT_EQ(cairo_image_surface_get_height(right.picture.get()), 1024);
  // The picture now begins at screen x 640, so the window's centre is found at 750 - 640 = 110.
  EXPECT_TRUE(Red(right, 750 - 640, 140)) << "the virtual screen's origin is honoured";
  // The picture is only 640 wide, so x 750 lies outside it.
  EXPECT_FALSE(Red(right, 750, 140));

  // Windows are centred on the monitor that holds the pointer, else on the primary one.
  const std::vector<DesktopMonitor> all = DesktopMonitors();
  ASSERT_EQ(all.size(), 2u);
  RunCommand("xdotool mousemove 900 800");
  EXPECT_EQ(MonitorAt(all, PointerPosition()).rect, (RECT{640, 512, 1280, 1024}));
  // The point (100, 100) is on neither monitor, so the primary one, at the top, is chosen.
  RunCommand("xdotool mousemove 100 100");
  EXPECT_EQ(MonitorAt(all, PointerPosition()).rect, (RECT{640, 0, 1280, 512}));
  // A dialog whose owner is not shown is centred like a window of its own.
  RunCommand("xdotool mousemove 900 800");
  ProbeWnd owner, dialog;
  // Leaving out WS_VISIBLE keeps the owner hidden; a position taken from it would centre the
  // dialog elsewhere.
  ASSERT_NE(owner.Create(nullptr, L"owner-probe", UI_WNDSTYLE_FRAME & ~WS_VISIBLE, 0, 0, 0, 300, 200), nullptr);
  ASSERT_NE(dialog.Create(owner, L"dialog-probe", UI_WNDSTYLE_FRAME & ~WS_VISIBLE, 0, 0, 0, 200, 100), nullptr);
  dialog.CenterWindow();
  RECT placed;
  GetWindowRect(dialog, &placed);
  // The pointer is on the lower monitor, whose centre is (960, 768). A dialog of 200 by 100
  // therefore starts at (960 - 100, 768 - 50).
  EXPECT_EQ(placed, (RECT{860, 718, 1060, 818}));
}

TEST(X11Screen, MinimisedWindowHasLeftTheScreenWhenTheWaitEnds) {
  ProbeWnd wnd;
  ASSERT_NE(wnd.Create(nullptr, L"minimise-probe", UI_WNDSTYLE_FRAME & ~WS_VISIBLE, 0, 200, 200, 300, 200), nullptr);
  wnd.ShowWindow();
  std::string id;
  ASSERT_TRUE(uitest::WaitUntil([&] { return !(id = FirstLine(RunCommand("xdotool search --onlyvisible --name ^minimise-probe$"))).empty(); }, 5s));
  ::ShowWindow(wnd, SW_MINIMIZE);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(WaitUntilOffScreen(wnd, 100ms, 5s));
  // The first duration is a lower bound: even if the window vanishes at once, the wait lasts at
  // least 100 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
  // The id was taken while the window was visible, because a search for visible windows no longer
  // finds it now.
  EXPECT_EQ(RunCommand("xwininfo -id " + id).find("IsViewable"), std::string::npos) << "unmapped by the window manager";
}

// ---- Wayland session, desktop portal stand-in ----

class PortalSession : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set only after InitUI has started on the X display, so the probe windows are still X windows
    // while the session looks like Wayland.
    setenv("WAYLAND_DISPLAY", "pelorn-test-wayland", 1);
    // Puts temporary files into the test's folder, where the snapshot test looks for leftovers.
    setenv("TMPDIR", g_folder->path().c_str(), 1);
  }
  void TearDown() override {
    // Stays -1 in a test that starts no portal.
    if (m_portal > 0) StopProgram(m_portal);
    unsetenv("WAYLAND_DISPLAY");
  }
  void StartPortal(const std::vector<std::string>& options) {
    std::vector<std::string> args{PELORN_TESTS_DIR "/pelorn-portal-stand-in"};
    args.insert(args.end(), options.begin(), options.end());
    m_portal = SpawnProgram(args);
    ASSERT_GT(m_portal, 0);
    // A started process has not necessarily claimed its name yet, and calls made before that would
    // find no portal.
    ASSERT_TRUE(uitest::WaitUntil([] { return NameOwned("org.freedesktop.portal.Desktop"); }, 10s));
  }
  static bool NameOwned(const char* name) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    // The question goes to the bus itself, so asking does not start a portal. A failed call reads
    // as not owned, and the caller's wait simply asks again.
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    gboolean owned = FALSE;
    if (reply) {
      g_variant_get(reply, "(b)", &owned);
      g_variant_unref(reply);
    }
    // The session connection is shared within the process; this gives back only the reference
    // taken above.
    g_object_unref(bus);
    return owned;
  }
  // The user presses the shortcuts the portal holds; how many activations the portal sent.
  static guint32 Press() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    EXPECT_TRUE(bus);
    if (!bus) return 0;
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                                  "org.pelorn.test.PortalStandIn", "Press", nullptr, G_VARIANT_TYPE("(u)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    EXPECT_TRUE(reply);
    guint32 sent = 0;
    if (reply) {
      g_variant_get(reply, "(u)", &sent);
      g_variant_unref(reply);
    }
    g_object_unref(bus);
    return sent;
  }
  pid_t m_portal = -1;
};

TEST_F(PortalSession, SnapshotComesFromThePortalsPicture) {
  // A picture of the whole desktop: red where the root window shows black.
  const fs::path picture = g_folder->path() / "desktop.png";
  // As large as the X screen. The colour tells the sources apart, as a capture of the root window
  // would not be red.
  cairo_surface_t* desktop = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1280, 1024);
  cairo_t* cr = cairo_create(desktop);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  ASSERT_EQ(cairo_surface_write_to_png(desktop, picture.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(desktop);
  StartPortal({"--screenshot", picture.string()});

  const ScreenSnapshot shot = TakeScreenSnapshot();
  ASSERT_TRUE(shot.picture) << shot.error;
  EXPECT_TRUE(Red(shot, 5, 5));
  EXPECT_TRUE(Red(shot, 1000, 900));
  // The folder still holds desktop.png, so only names containing the portal's own prefix are
  // looked for.
  for (const auto& entry : fs::directory_iterator(g_folder->path()))
    EXPECT_EQ(entry.path().filename().string().find("pelorn-portal-shot"), std::string::npos)
        << "the portal's file was made for this picture alone";
}

TEST_F(PortalSession, WithoutAPortalThereIsNoPictureAndNoHotKey) {
  // No portal was started and the private bus has no other, so the snapshot must fail with an
  // error text and not fall back to the root window.
  const ScreenSnapshot shot = TakeScreenSnapshot();
  EXPECT_FALSE(shot.picture);
  EXPECT_FALSE(shot.error.empty());
  ProbeWnd wnd;
  ASSERT_NE(wnd.Create(nullptr, L"portal-probe", WS_POPUP, 0, 10, 10, 50, 50), nullptr);
  EXPECT_FALSE(RegisterHotKey(wnd, 10000, MOD_CONTROL, '2'));
}

TEST_F(PortalSession, HotKeyBoundThroughTheGlobalShortcutsOfThePortalArrivesWhenPressed) {
  StartPortal({"--shortcuts"});
  ProbeWnd wnd;
  ASSERT_NE(wnd.Create(nullptr, L"portal-probe", WS_POPUP, 0, 10, 10, 50, 50), nullptr);
  // The same call as under X11; with the session marked as Wayland, the binding goes through the
  // portal.
  ASSERT_TRUE(RegisterHotKey(wnd, 10000, MOD_CONTROL, '2'));
  Press();
  ASSERT_TRUE(uitest::WaitUntil([&] { return wnd.hotKeys.size() == 1; }, 5s)) << "the portal's Activated";
  EXPECT_EQ(wnd.hotKeys[0].wParam, 10000u);
  EXPECT_EQ(wnd.hotKeys[0].lParam, MAKELPARAM(MOD_CONTROL, '2'));
  EXPECT_TRUE(UnregisterHotKey(wnd, 10000));
  Press();
  EXPECT_FALSE(uitest::WaitUntil([&] { return wnd.hotKeys.size() > 1; }, 500ms)) << "released";
}

// Another program's connection to the bus, with the presses the portal sends it.
class OtherProgram {
 public:
  // Opens a connection of its own, because g_bus_get_sync would return the one shared by this
  // process and the portal could not tell the two programs apart. The message bus flag makes it
  // register and receive a unique name.
  OtherProgram()
      : m_bus(g_dbus_connection_new_for_address_sync(
            std::getenv("DBUS_SESSION_BUS_ADDRESS"),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr)) {
    // The handler gets the address of the counter, so the object must stay where it is while
    // subscribed. Signals are delivered through the main loop, so the count moves only while a
    // test waits.
    g_dbus_connection_signal_subscribe(m_bus, nullptr, "org.freedesktop.portal.GlobalShortcuts", "Activated", nullptr,
                                       nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnActivated, &activations, nullptr);
  }
  ~OtherProgram() { Leave(); }
  // Makes a session and binds a shortcut in it; the session's path, empty when refused.
  std::string BindShortcut(const std::string& token) {
    // Portals derive the session path from the caller's unique name without its colon and with
    // dots as underscores. For example, ":1.42" with token "other" gives a path ending in
    // "session/1_42/other".
    std::string sender = g_dbus_connection_get_unique_name(m_bus) + 1;
    std::replace(sender.begin(), sender.end(), '.', '_');
    const std::string session = "/org/freedesktop/portal/desktop/session/" + sender + "/" + token;
    GVariant* options = g_variant_new_parsed("{'handle_token': <%s>, 'session_handle_token': <%s>}", token.c_str(), token.c_str());
    if (!Call("CreateSession", g_variant_new("(@a{sv})", options))) return {};
    return BindIn(session) ? session : std::string();
  }
  bool BindIn(const std::string& session) {
    // Binds one shortcut named capture, without options or a parent window. The session is a
    // parameter so that a test can also try one made by another connection.
    return Call("BindShortcuts", g_variant_new_parsed("(%o, [('capture', @a{sv} {})], '', @a{sv} {})", session.c_str()));
  }
  // May be called twice: the cleared pointer makes the destructor's call do nothing after a test
  // has left early.
  void Leave() {
    if (!m_bus) return;
    g_dbus_connection_close_sync(m_bus, nullptr, nullptr);
    g_clear_object(&m_bus);
  }
  int activations = 0;

 private:
  static void OnActivated(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                          gpointer count) {
    ++*static_cast<int*>(count);
  }
  bool Call(const char* method, GVariant* parameters) {
    // A D-Bus error and a timeout both give a null reply, so either counts as refused.
    GVariant* reply = g_dbus_connection_call_sync(m_bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                                  "org.freedesktop.portal.GlobalShortcuts", method, parameters,
                                                  G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
    return reply != nullptr;
  }
  GDBusConnection* m_bus;
};

TEST_F(PortalSession, ShortcutSessionsBelongToTheConnectionThatMadeThem) {
  StartPortal({"--shortcuts"});
  ProbeWnd wnd;
  ASSERT_NE(wnd.Create(nullptr, L"portal-probe", WS_POPUP, 0, 10, 10, 50, 50), nullptr);
  ASSERT_TRUE(RegisterHotKey(wnd, 10000, MOD_CONTROL, '2'));
  // Together with the toolkit's own there are three connections: two with a session each, and one
  // without that tries to use another's.
  OtherProgram other, stranger;
  const std::string session = other.BindShortcut("other");
  ASSERT_FALSE(session.empty());
  EXPECT_FALSE(stranger.BindIn(session)) << "a session takes bindings from its own connection alone";

  // One press reaches both sessions, the window's and the other program's, hence 2.
  EXPECT_EQ(Press(), 2u);
  ASSERT_TRUE(uitest::WaitUntil([&] { return !wnd.hotKeys.empty() && other.activations > 0; }, 5s));
  // Keeps the loop running a little longer, so that a wrongly addressed activation would still
  // arrive and show in the exact counts.
  uitest::WaitUntil([] { return false; }, 300ms);
  EXPECT_EQ(wnd.hotKeys.size(), 1u) << "the other program's press is not ours";
  EXPECT_EQ(other.activations, 1) << "ours is not the other program's";
  EXPECT_EQ(stranger.activations, 0);

  other.Leave();
  // The portal hears of the closed connection with a delay, so the press is repeated until only
  // one session answers. Each try also triggers the window's hot key, so its messages must not be
  // counted after this.
  EXPECT_TRUE(uitest::WaitUntil([] { return Press() == 1; }, 5s)) << "a session goes with its connection";
  EXPECT_TRUE(UnregisterHotKey(wnd, 10000));
  EXPECT_EQ(Press(), 0u) << "released, the session is closed";
}

}  // namespace
