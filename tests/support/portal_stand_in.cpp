// pelorn-portal-stand-in [--screenshot PICTURE] [--shortcuts]: the desktop portal for tests on a
// private session bus. It owns org.freedesktop.portal.Desktop and offers, as asked, the
// Screenshot interface (answers every request with a copy of PICTURE it writes, as the portal
// does) and the GlobalShortcuts interface, held to the real portal's rules: a session belongs to
// the connection that made it, takes bindings and its Close from that connection alone and
// closes when it goes; Activated goes to the session's owner only. The test's own method
// org.pelorn.test.PortalStandIn.Press stands for the user pressing every bound shortcut and
// answers how many activations it sent. Prints "ready" once the name is owned.
#include <gio/gio.h>
#include <glib/gstdio.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// The object that carries the interfaces below; request and session paths are built by adding to
// it.
constexpr char kPath[] = "/org/freedesktop/portal/desktop";

// OnBus registers these interfaces whatever the options were. OnCall and OnProperty refuse the
// ones that were not asked for, so introspection still lists them.
const char kIntrospection[] = R"xml(
<node>
  <interface name="org.freedesktop.portal.Screenshot">
    <method name="Screenshot">
      <arg type="s" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/><arg type="s" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <signal name="Activated">
      <arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.pelorn.test.PortalStandIn">
    <method name="Press"><arg type="u" direction="out"/></method>
  </interface>
</node>)xml";

// Kept apart from the main description because it is registered once per session, at the session's
// own path.
const char kSessionIntrospection[] = R"xml(
<node>
  <interface name="org.freedesktop.portal.Session">
    <method name="Close"/>
  </interface>
</node>)xml";

// Empty means that the Screenshot interface is not offered.
std::string g_picture;
bool g_shortcuts = false;
// Numbers the copies, so that a later shot does not overwrite an earlier one from the same run:
// the first is pelorn-portal-shot-1.png.
int g_shots = 0;
// The shortcut sessions by object path: the unique bus name that made each, its bound shortcut ids.
struct ShortcutSession {
  std::string owner;
  std::vector<std::string> shortcuts;
  guint object = 0;  // the session's object on the bus
};
// Filled by CreateSession, extended by BindShortcuts and read by Press; entries leave through
// CloseSession, either on the owner's Close or when its connection goes.
std::map<std::string, ShortcutSession> g_sessions;
// Set in OnBus, before the bus name is requested, so it is there when the first CreateSession
// arrives.
GDBusInterfaceInfo* g_sessionInterface = nullptr;

// The session's successor in the map.
std::map<std::string, ShortcutSession>::iterator CloseSession(GDBusConnection* bus,
                                                              std::map<std::string, ShortcutSession>::iterator session) {
  // The registration id is stored in the entry, so the object has to be unregistered before the
  // entry is erased.
  g_dbus_connection_unregister_object(bus, session->second.object);
  return g_sessions.erase(session);
}

void OnSessionCall(GDBusConnection* bus, const gchar* sender, const gchar* path, const gchar*, const gchar*, GVariant*,
                   GDBusMethodInvocation* invocation, gpointer) {
  // The object path the call was made on is also the map key.
  const auto found = g_sessions.find(path);
  // An unknown session and somebody else's session get the same error, so a caller cannot tell
  // them apart.
  if (found == g_sessions.end() || found->second.owner != sender) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied", "Invalid session");
    return;
  }
  CloseSession(bus, found);
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

// Makes a unique bus name usable as one element of an object path, where ":" and "." are not
// allowed: ":1.42" becomes "1_42".
std::string Sender(const gchar* sender) {
  std::string s = sender + (sender[0] == ':' ? 1 : 0);
  for (char& c : s)
    if (c == '.') c = '_';
  return s;
}

std::string Token(GVariant* options, const char* key) {
  // The lookup leaves this default in place when the option is missing or is not a string.
  const gchar* token = "t";
  // "&s" borrows the text from options; returning a std::string copies it, so callers may release
  // options afterwards.
  g_variant_lookup(options, key, "&s", &token);
  return token;
}

// Answers on the request object after the call has returned, as the portal does.
struct Pending {
  // Holds a reference of its own, taken in Answer and released in Respond, because the signal is
  // sent after the method handler has returned.
  GDBusConnection* bus;
  std::string path;
  guint32 response;
  GVariant* results;
};

// Runs once from the main loop: emits Response on the request's path, frees the Pending and
// removes itself as a source.
gboolean Respond(gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  g_dbus_connection_emit_signal(pending->bus, nullptr, pending->path.c_str(), "org.freedesktop.portal.Request",
                                "Response", g_variant_new("(u@a{sv})", pending->response, pending->results), nullptr);
  g_object_unref(pending->bus);
  delete pending;
  return G_SOURCE_REMOVE;
}

// Queues the Response signal and returns the request path for the method's reply. The idle
// callback cannot run before OnCall is back in the main loop, so the reply is sent first. With
// sender ":1.42" and token "abc" the path ends in "/request/1_42/abc", which a client can work out
// in advance and subscribe to before it calls.
std::string Answer(GDBusConnection* bus, const gchar* sender, const std::string& token, guint32 response,
                   GVariant* results) {
  const std::string path = std::string(kPath) + "/request/" + Sender(sender) + "/" + token;
  // A new GVariant is floating; sinking it gives the Pending a real reference that lasts until the
  // callback runs.
  g_idle_add(Respond, new Pending{G_DBUS_CONNECTION(g_object_ref(bus)), path, response, g_variant_ref_sink(results)});
  return path;
}

// Takes over the floating values passed in. The builder has a fixed type, so an empty list still
// gives a valid empty a{sv}.
GVariant* Vardict(std::initializer_list<std::pair<const char*, GVariant*>> entries) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  for (const auto& [key, value] : entries) g_variant_builder_add(&builder, "{sv}", key, value);
  return g_variant_builder_end(&builder);
}

// Serves the interfaces registered on kPath and chooses by method name, which is unique among
// them. A method whose feature is switched off matches no branch and ends in the UnknownMethod
// error.
void OnCall(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar* interface, const gchar* method,
            GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  if (std::strcmp(method, "Screenshot") == 0 && !g_picture.empty()) {
    GVariant* options = g_variant_get_child_value(parameters, 1);
    const std::string copy = g_get_tmp_dir() + std::string("/pelorn-portal-shot-") + std::to_string(++g_shots) + ".png";
    gchar* bytes = nullptr;
    gsize size = 0;
    // If reading or writing fails, the call itself still succeeds, and the failure is reported as
    // response 2 in the later signal.
    const bool ok = g_file_get_contents(g_picture.c_str(), &bytes, &size, nullptr) &&
                    g_file_set_contents(copy.c_str(), bytes, static_cast<gssize>(size), nullptr);
    g_free(bytes);
    gchar* uri = g_filename_to_uri(copy.c_str(), nullptr, nullptr);
    const std::string path = Answer(bus, sender, Token(options, "handle_token"), ok ? 0 : 2,
                                    Vardict({{"uri", g_variant_new_string(uri)}}));
    g_free(uri);
    g_variant_unref(options);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
  } else if (std::strcmp(method, "CreateSession") == 0 && g_shortcuts) {
    GVariant* options = g_variant_get_child_value(parameters, 0);
    // Built from the caller's name and its token, like a request path: sender ":1.42" with token
    // "s1" ends in "/session/1_42/s1".
    const std::string session = std::string(kPath) + "/session/" + Sender(sender) + "/" + Token(options, "session_handle_token");
    const std::string path = Answer(bus, sender, Token(options, "handle_token"), 0,
                                    Vardict({{"session_handle", g_variant_new_string(session.c_str())}}));
    g_variant_unref(options);
    static const GDBusInterfaceVTable sessionVtable{OnSessionCall, nullptr, nullptr, {}};
    // The session's object exists before the client learns of the session, since the Response with
    // session_handle is still waiting in the main loop.
    const guint object =
        g_dbus_connection_register_object(bus, session.c_str(), g_sessionInterface, &sessionVtable, nullptr, nullptr, nullptr);
    g_sessions[session] = {sender, {}, object};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
  } else if (std::strcmp(method, "BindShortcuts") == 0 && g_shortcuts) {
    const gchar* session = nullptr;
    GVariantIter* shortcuts = nullptr;
    // "&o" borrows the session path from parameters, whereas the array comes as a new iterator
    // that must be freed on both ways out. The null arguments skip the parent window and the
    // options, which are fetched separately below.
    g_variant_get(parameters, "(&oa(sa{sv})&s@a{sv})", &session, &shortcuts, nullptr, nullptr);
    const auto found = g_sessions.find(session);
    if (found == g_sessions.end() || found->second.owner != sender) {
      g_variant_iter_free(shortcuts);
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied", "Invalid session");
      return;
    }
    // The loop lends id from the message, and the vector stores a copy. Ids are added to those
    // already bound, so an id bound twice is activated twice by Press.
    const gchar* id = nullptr;
    while (g_variant_iter_loop(shortcuts, "(&s@a{sv})", &id, nullptr)) found->second.shortcuts.emplace_back(id);
    g_variant_iter_free(shortcuts);
    GVariant* options = g_variant_get_child_value(parameters, 3);
    const std::string path = Answer(bus, sender, Token(options, "handle_token"), 0, Vardict({}));
    g_variant_unref(options);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
  } else if (std::strcmp(method, "Press") == 0 && g_shortcuts) {
    // Each emission that succeeds returns TRUE and adds 1: sessions with two and one shortcuts
    // give 3. The signals are addressed to the session's owner, with the time in milliseconds,
    // from a clock that counts microseconds. They are queued before the reply that carries the
    // count.
    guint32 sent = 0;
    for (const auto& [session, bound] : g_sessions)
      for (const std::string& id : bound.shortcuts)
        sent += g_dbus_connection_emit_signal(bus, bound.owner.c_str(), kPath, "org.freedesktop.portal.GlobalShortcuts",
                                              "Activated",
                                              g_variant_new("(ost@a{sv})", session.c_str(), id.c_str(),
                                                            g_get_monotonic_time() / 1000, Vardict({})),
                                              nullptr);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", sent));
  } else {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                               (std::string(interface) + " is not offered").c_str());
  }
}

GVariant* OnProperty(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar*, GError** error,
                     gpointer) {
  // The property name can be ignored, because version is the one property that either portal
  // interface declares.
  const bool offered = std::strcmp(interface, "org.freedesktop.portal.Screenshot") == 0 ? !g_picture.empty() : g_shortcuts;
  // Reading the version fails for an interface that is switched off, so a client that probes it
  // finds the interface missing.
  if (!offered) {
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE, "%s is not offered", interface);
    return nullptr;
  }
  return g_variant_new_uint32(1);
}

// A connection that goes closes its sessions, as the portal's do.
void OnOwnerChanged(GDBusConnection* bus, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                    gpointer) {
  const gchar *name = nullptr, *newOwner = nullptr;
  g_variant_get(parameters, "(&s&s&s)", &name, nullptr, &newOwner);
  // The signal also reports new connections and well-known names. A unique name with no new owner
  // is a connection that has gone: (":1.42", ":1.42", "") closes the sessions of ":1.42".
  if (name[0] != ':' || newOwner[0] != '\0') return;
  // CloseSession erases the entry, so the loop goes on from the iterator it returns; advancing the
  // erased one would be undefined.
  for (auto it = g_sessions.begin(); it != g_sessions.end();)
    it = it->second.owner == name ? CloseSession(bus, it) : std::next(it);
}

// GLib calls this once connected but before it requests the name, so the objects are in place by
// the time a client can find the portal by name.
void OnBus(GDBusConnection* bus, const gchar*, gpointer) {
  static const GDBusInterfaceVTable vtable{OnCall, OnProperty, nullptr, {}};
  g_dbus_connection_signal_subscribe(bus, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                                     "/org/freedesktop/DBus", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnOwnerChanged, nullptr,
                                     nullptr);
  GDBusNodeInfo* session = g_dbus_node_info_new_for_xml(kSessionIntrospection, nullptr);
  // This extra reference keeps the interface description alive after the node that holds it is
  // released on the next line.
  g_sessionInterface = g_dbus_interface_info_ref(session->interfaces[0]);
  g_dbus_node_info_unref(session);
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  for (GDBusInterfaceInfo** info = node->interfaces; *info; ++info)
    g_dbus_connection_register_object(bus, kPath, *info, &vtable, nullptr, nullptr, nullptr);
  g_dbus_node_info_unref(node);
}

void OnName(GDBusConnection*, const gchar*, gpointer) {
  std::printf("ready\n");
  // Standard output is buffered in blocks when it goes to a pipe, so without the flush a waiting
  // test would not see the line.
  std::fflush(stdout);
}

// Also called when there is no bus to connect to or the name already has another owner, so the
// program ends instead of waiting without a name.
void OnLost(GDBusConnection*, const gchar*, gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); }

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    // A "--screenshot" without a following path is passed over, as are unknown arguments.
    if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) g_picture = argv[++i];
    else if (std::strcmp(argv[i], "--shortcuts") == 0) g_shortcuts = true;
  }
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE, OnBus, OnName,
                 OnLost, loop, nullptr);
  g_main_loop_run(loop);
  // The loop is left through OnLost alone, so getting here is reported as a failure; in normal use
  // the test ends the process.
  return 1;
}
