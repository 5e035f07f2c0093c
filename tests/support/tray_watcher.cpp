/*
 * Plays the StatusNotifierWatcher on the session bus. The constructor opens a connection of its
 * own, exports the watcher object, starts a thread that runs the main loop and then asks for the
 * well-known name. Items that register are answered on that thread, which adds them to a list
 * shared with the test's thread under a lock. Property, Menu and Activate run on the caller's
 * thread as blocking calls to the item, and Menu and Activate first read the item's Menu property
 * to learn where its menu lives. Failed calls come back as empty results or false.
 */
#include "tests/support/tray_watcher.h"

#include <gio/gio.h>

#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr char kWatcherXml[] =
    "<node><interface name='org.kde.StatusNotifierWatcher'>"
    "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
    "<method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>"
    "<property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
    "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
    "<property name='ProtocolVersion' type='i' access='read'/>"
    "<signal name='StatusNotifierItemRegistered'><arg type='s'/></signal>"
    "</interface></node>";
// Bounds each blocking call, so an item that hangs costs a test ten seconds at most per call.
constexpr int kCallTimeoutMs = 10000;

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct VariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// "bus name" + "object path" into its two halves.
std::pair<std::string, std::string> Split(const std::string& item) {
  // ":1.7/org/app/Item" gives ":1.7" and "/org/app/Item". An item that registered a bare bus name
  // has no slash and gets the conventional path.
  const std::size_t slash = item.find('/');
  if (slash == std::string::npos) return {item, "/StatusNotifierItem"};
  return {item.substr(0, slash), item.substr(slash)};
}

}  // namespace

// Shared by the test's thread and the watcher's thread, which gets a plain pointer to it. The lock
// guards items, the one field both threads use after construction. The object must stay at its
// address until the thread is joined.
struct TrayWatcher::State {
  GMainContext* context = g_main_context_new();
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  std::unique_ptr<GDBusConnection, Unref> connection;
  bool owned = false;
  mutable std::mutex lock;
  std::vector<std::string> items;
  std::thread thread;

  // Sends one method call and waits for the reply. The result is null without a connection, on a
  // bus error, on a timeout, or when the reply is not of replyType; a null replyType accepts any
  // reply. Floating parameters are consumed by the call, so callers don't free them.
  VariantPtr Call(const std::string& bus, const std::string& path, const char* interface, const char* method,
                  GVariant* parameters, const char* replyType) const {
    if (!connection) return nullptr;
    return VariantPtr(g_dbus_connection_call_sync(connection.get(), bus.c_str(), path.c_str(), interface, method,
                                                  parameters, replyType ? G_VARIANT_TYPE(replyType) : nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr));
  }
};

namespace {

// Runs on the watcher's thread for both methods of the interface. Registering a host changes
// nothing and is just acknowledged.
void OnMethod(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*, const gchar* method,
              GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* state = static_cast<TrayWatcher::State*>(data);
  const gchar* service = nullptr;
  // "&s" borrows the string from parameters, so it is not freed and must be copied to outlive this
  // call.
  g_variant_get(parameters, "(&s)", &service);
  if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
    // An item names its object path (on its own connection) or a bus name.
    const std::string item = service[0] == '/' ? std::string(sender) + service : std::string(service);
    {
      // The lock is held just for the append and is released before the signal goes out.
      std::lock_guard<std::mutex> guard(state->lock);
      state->items.push_back(item);
    }
    g_dbus_connection_emit_signal(connection, nullptr, kWatcherPath, kWatcherName, "StatusNotifierItemRegistered",
                                  g_variant_new("(s)", item.c_str()), nullptr);
  }
  // A null value sends an empty reply, without which the caller would wait until its own timeout.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

// Serves property reads on the watcher's thread. The two fixed properties are answered first, and
// what is left, RegisteredStatusNotifierItems, falls through to the list. The floating value
// returned is taken over by GDBus.
GVariant* OnProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                     gpointer data) {
  auto* state = static_cast<TrayWatcher::State*>(data);
  if (g_strcmp0(name, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
  if (g_strcmp0(name, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
  std::lock_guard<std::mutex> guard(state->lock);
  for (const std::string& item : state->items) g_variant_builder_add(&builder, "s", item.c_str());
  return g_variant_builder_end(&builder);
}

const GDBusInterfaceVTable kVTable{OnMethod, OnProperty, nullptr, {}};

}  // namespace

// Without a bus address or a connection it returns early, leaving no thread and owned false. The
// object is exported before the name is requested, so a program that sees the name appear finds
// the object already there.
TrayWatcher::TrayWatcher() : m_state(std::make_unique<State>()) {
  State& s = *m_state;
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address) return;
  // Made with the thread's context as default, so its calls are served by the watcher's thread.
  g_main_context_push_thread_default(s.context);
  s.connection.reset(g_dbus_connection_new_for_address_sync(
      address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr));
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
  if (s.connection && node)
    g_dbus_connection_register_object(s.connection.get(), kWatcherPath, node->interfaces[0], &kVTable, &s, nullptr,
                                      nullptr);
  if (node) g_dbus_node_info_unref(node);
  g_main_context_pop_thread_default(s.context);
  if (!s.connection) return;
  // The lambda holds State by reference. That works because State is on the heap and the
  // destructor joins the thread before freeing it.
  s.thread = std::thread([&s] {
    g_main_context_push_thread_default(s.context);
    g_main_loop_run(s.loop);
    g_main_context_pop_thread_default(s.context);
  });
  // DO_NOT_QUEUE; 1: now the primary owner.
  VariantPtr reply = s.Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                            g_variant_new("(su)", kWatcherName, 4u), "(u)");
  // Stays 0 when the call fails, which leaves owned false just as a name held by another program
  // does.
  guint32 result = 0;
  if (reply) g_variant_get(reply.get(), "(u)", &result);
  s.owned = result == 1;
}

// The order matters: the loop is stopped and its thread joined first, so no callback is running
// when the connection closes and State goes. The thread is joinable only if a connection was made.
TrayWatcher::~TrayWatcher() {
  State& s = *m_state;
  if (s.thread.joinable()) {
    g_main_loop_quit(s.loop);
    s.thread.join();
  }
  if (s.connection) g_dbus_connection_close_sync(s.connection.get(), nullptr, nullptr);
  s.connection.reset();
  g_main_loop_unref(s.loop);
  g_main_context_unref(s.context);
}

bool TrayWatcher::Owned() const { return m_state->owned; }

// Returns a copy made under the lock, so the caller can walk it while more items register.
std::vector<std::string> TrayWatcher::Items() const {
  std::lock_guard<std::mutex> guard(m_state->lock);
  return m_state->items;
}

std::string TrayWatcher::Property(const std::string& item, const char* name) const {
  const auto [bus, path] = Split(item);
  VariantPtr reply = m_state->Call(bus, path, "org.freedesktop.DBus.Properties", "Get",
                                   g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), "(v)");
  if (!reply) return {};
  // "v" hands out a new reference to the inner value, which this pointer releases on both return
  // paths.
  VariantPtr value;
  GVariant* inner = nullptr;
  g_variant_get(reply.get(), "(v)", &inner);
  value.reset(inner);
  // Object paths are let through besides strings because Menu is a property of that type. Other
  // types give an empty string.
  if (!g_variant_is_of_type(inner, G_VARIANT_TYPE_STRING) && !g_variant_is_of_type(inner, G_VARIANT_TYPE_OBJECT_PATH))
    return {};
  return g_variant_get_string(inner, nullptr);
}

std::vector<TrayWatcher::Entry> TrayWatcher::Menu(const std::string& item) const {
  const std::string menu = Property(item, "Menu");
  if (menu.empty()) return {};
  // Asks for parent 0, the root, to depth 1, its direct children; the empty list of names means
  // all properties. The reply holds a revision and then the root node as id, properties and
  // children.
  VariantPtr reply = m_state->Call(Split(item).first, menu, "com.canonical.dbusmenu", "GetLayout",
                                   g_variant_new("(ii@as)", 0, 1, g_variant_new_strv(nullptr, 0)), "(u(ia{sv}av))");
  if (!reply) return {};
  std::vector<Entry> entries;
  VariantPtr root(g_variant_get_child_value(reply.get(), 1));
  VariantPtr children(g_variant_get_child_value(root.get(), 2));
  for (gsize i = 0; i < g_variant_n_children(children.get()); ++i) {
    // Each child arrives wrapped in a variant and has to be unwrapped before its id, properties
    // and children can be read.
    VariantPtr boxed(g_variant_get_child_value(children.get(), i));
    VariantPtr child(g_variant_get_variant(boxed.get()));
    gint32 id = 0;
    g_variant_get_child(child.get(), 0, "i", &id);
    VariantPtr properties(g_variant_get_child_value(child.get(), 1));
    const gchar* label = nullptr;
    // Entries without a label, such as separators, are left out, so positions in the result can
    // differ from those in the menu. Use the id to address an entry.
    if (g_variant_lookup(properties.get(), "label", "&s", &label)) entries.push_back({id, label});
  }
  return entries;
}

// id is the one Menu reported for the entry. True means the item answered the event, not that its
// action has finished.
bool TrayWatcher::Activate(const std::string& item, int id) const {
  const std::string menu = Property(item, "Menu");
  if (menu.empty()) return false;
  VariantPtr reply = m_state->Call(Split(item).first, menu, "com.canonical.dbusmenu", "Event",
                                   g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), nullptr);
  return reply != nullptr;
}
