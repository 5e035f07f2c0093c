/*
 * Binds global hot keys through the desktop portal and turns its signals into WM_HOTKEY messages.
 * Binding takes two portal requests, one to create a session and one to bind a single shortcut in
 * it, followed by a subscription to the portal's Activated signal. Each success is kept in
 * g_bindings, whose entries own a bus reference and are what the signal handler reads. Releasing
 * undoes this in turn: subscription, session, bus reference, entry.
 */
#include "kit/ui/portal_shortcuts.h"

#include <map>
#include <string>
#include <vector>

#include "kit/ui/messages.h"
#include "kit/ui/portal_request.h"

namespace {

constexpr char kInterface[] = "org.freedesktop.portal.GlobalShortcuts";
constexpr auto kPortalTimeout = std::chrono::seconds(30);

// One bound hot key. The session and shortcut strings identify its signals; the window, id,
// modifiers and key are what WM_HOTKEY reports.
struct Binding {
  HWND hwnd;
  int id;
  UINT modifiers, virtualKey;
  std::string session;
  std::string shortcut;
  // Held while bound: the bus connection would otherwise go with its last user, and with it the
  // subscription and the portal's session.
  GDBusConnection* bus = nullptr;
  guint subscription = 0;
};
// The signal handler gets a pointer to a value in this map. Map nodes stay where they are when
// others come and go, so the pointer holds until its own entry is erased.
std::map<std::pair<HWND, int>, Binding> g_bindings;

// The portal's trigger description, e.g. "CTRL+2".
std::string Trigger(UINT modifiers, UINT virtualKey) {
  // Letters and digits have virtual-key codes equal to their ASCII characters, so MOD_CONTROL |
  // MOD_SHIFT with 0x41 gives "CTRL+SHIFT+A".
  std::string trigger;
  if (modifiers & MOD_CONTROL) trigger += "CTRL+";
  if (modifiers & MOD_ALT) trigger += "ALT+";
  if (modifiers & MOD_SHIFT) trigger += "SHIFT+";
  if (modifiers & MOD_WIN) trigger += "LOGO+";
  return trigger + static_cast<char>(virtualKey);
}

// Each binding has its own subscription, and none of them filters by session, so a press reaches
// the handler of every binding. Comparing both session and shortcut lets just the matching one
// post its message.
void OnActivated(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                 gpointer data) {
  const auto* binding = static_cast<const Binding*>(data);
  const gchar* session = nullptr;
  const gchar* shortcut = nullptr;
  // g_variant_get needs a value of exactly the type its format names, so any other signal body is
  // dropped first.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
  g_variant_get(parameters, "(&o&st@a{sv})", &session, &shortcut, nullptr, nullptr);
  if (binding->session == session && binding->shortcut == shortcut)
    PostMessage(binding->hwnd, WM_HOTKEY, static_cast<WPARAM>(binding->id),
                MAKELPARAM(binding->modifiers, binding->virtualKey));
}

// Builds the options of a portal request; the second token is added only when given, as for
// CreateSession. The result is a floating variant, which the enclosing g_variant_new takes over
// through "@a{sv}", so callers do not unref it.
GVariant* TokenOnly(const char* tokenKey, const std::string& token, const std::string& second = {}) {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", tokenKey, g_variant_new_string(token.c_str()));
  if (!second.empty()) g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(second.c_str()));
  return g_variant_builder_end(&options);
}

// Closing is best effort: errors are ignored, and the call blocks for at most 5000 ms.
// g_bus_get_sync adds a reference to the shared connection, and the unref at the end drops just
// that one.
void CloseSession(const std::string& session) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.portal.Desktop", session.c_str(),
                                                "org.freedesktop.portal.Session", "Close", nullptr, nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (reply) g_variant_unref(reply);
  g_object_unref(bus);
}

}  // namespace

bool PortalOffersShortcuts() { return PortalOffers(kInterface); }

bool PortalBindShortcut(HWND hwnd, int id, UINT modifiers, UINT virtualKey) {
  // Any earlier binding of the same window and id goes first, since emplace below would not
  // replace an existing entry. It stays gone even if the new binding then fails.
  PortalReleaseShortcut(hwnd, id);
  if (!PortalOffers(kInterface)) return false;
  // The session belongs to the connection that makes it, and the portal closes it when that one
  // goes: the process's session bus is held from here, so every call below goes over it.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  const PortalAnswer created = CallPortal(
      kInterface, "CreateSession",
      [](const std::string& token) {
        return g_variant_new("(@a{sv})", TokenOnly("handle_token", token, token + "_session"));
      },
      kPortalTimeout);
  const gchar* session = nullptr;
  if (!created.answered || created.response != 0 || !created.results ||
      !g_variant_lookup(created.results, "session_handle", "&s", &session)) {
    g_object_unref(bus);
    return false;
  }
  // The session handle is copied into a string here, as the looked-up pointer belongs to the
  // results of the first answer. Id 3 gets the shortcut name "hotkey-3".
  Binding binding{hwnd, id, modifiers, virtualKey, session, "hotkey-" + std::to_string(id)};
  const std::string trigger = Trigger(modifiers, virtualKey);
  const PortalAnswer bound = CallPortal(
      kInterface, "BindShortcuts",
      [&](const std::string& token) {
        GVariantBuilder shortcut;
        g_variant_builder_init(&shortcut, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&shortcut, "{sv}", "description", g_variant_new_string("Screen capture"));
        g_variant_builder_add(&shortcut, "{sv}", "preferred_trigger", g_variant_new_string(trigger.c_str()));
        GVariantBuilder shortcuts;
        g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
        g_variant_builder_add(&shortcuts, "(s@a{sv})", binding.shortcut.c_str(), g_variant_builder_end(&shortcut));
        return g_variant_new("(o@a(sa{sv})s@a{sv})", binding.session.c_str(), g_variant_builder_end(&shortcuts), "",
                             TokenOnly("handle_token", token));
      },
      kPortalTimeout);
  // Presses are taken from the portal's present owner alone, as its answers are.
  const std::string owner = bound.answered && bound.response == 0 ? PortalOwner(bus) : "";
  // The session exists by now, so a refused binding or a missing owner must close it before the
  // bus reference is dropped.
  if (owner.empty()) {
    CloseSession(binding.session);
    g_object_unref(bus);
    return false;
  }
  // From here the entry owns the bus reference, and PortalReleaseShortcut drops it.
  binding.bus = bus;
  // The entry goes into the map before the subscription is made, because the handler's data must
  // be its final address and not that of the local variable.
  auto [it, inserted] = g_bindings.emplace(std::make_pair(hwnd, id), std::move(binding));
  it->second.subscription =
      g_dbus_connection_signal_subscribe(bus, owner.c_str(), kInterface, "Activated", "/org/freedesktop/portal/desktop",
                                         nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnActivated, &it->second, nullptr);
  return true;
}

void PortalReleaseShortcut(HWND hwnd, int id) {
  auto it = g_bindings.find({hwnd, id});
  if (it == g_bindings.end()) return;
  // Unsubscribing comes before the erase because the subscription holds a pointer to this entry.
  // The bus reference is dropped only after the calls that need the connection.
  g_dbus_connection_signal_unsubscribe(it->second.bus, it->second.subscription);
  CloseSession(it->second.session);
  g_object_unref(it->second.bus);
  g_bindings.erase(it);
}

void PortalReleaseShortcutsOf(HWND hwnd) {
  // The ids are gathered first because each release erases from the map, which would invalidate
  // the iterator of a loop running over it.
  std::vector<int> ids;
  for (const auto& [key, binding] : g_bindings)
    if (binding.hwnd == hwnd) ids.push_back(binding.id);
  for (int id : ids) PortalReleaseShortcut(hwnd, id);
}
