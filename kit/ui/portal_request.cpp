/*
 * Makes blocking calls to the desktop portal over D-Bus. CallPortal subscribes to the Response
 * signal, sends the request, then runs a private main context until OnResponse or OnTimeout sets
 * done in a Waiting on its stack. The handle token ties the steps together: it goes into the
 * call's parameters and into the object path being listened to. PortalOwner narrows the
 * subscription to the portal's current connection, and PortalOffers is a separate probe for an
 * interface.
 */
#include "kit/ui/portal_request.h"

#include <unistd.h>

#include <atomic>

namespace {

constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";

std::atomic<unsigned> g_tokenCounter{0};

// The request path the portal will use: the caller's unique name without ':' and with '.'
// turned to '_'.
std::string RequestPath(GDBusConnection* bus, const std::string& token) {
  // For a unique name of ":1.42" and token T, the path ends in "/request/1_42/T".
  std::string sender = g_dbus_connection_get_unique_name(bus);
  if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
  for (char& c : sender)
    if (c == '.') c = '_';
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

struct Waiting {
  PortalAnswer* answer;
  bool done = false;
};

void OnResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                gpointer data) {
  auto* waiting = static_cast<Waiting*>(data);
  // The first outcome wins, and a signal with an unexpected signature is ignored, which leaves the
  // wait running until the timeout.
  if (waiting->done || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
  // The "@" format hands back a new reference, which the answer's destructor releases.
  g_variant_get(parameters, "(u@a{sv})", &waiting->answer->response, &waiting->answer->results);
  waiting->answer->answered = true;
  waiting->done = true;
}

gboolean OnTimeout(gpointer data) {
  static_cast<Waiting*>(data)->done = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

PortalAnswer::PortalAnswer(PortalAnswer&& other) noexcept
    : answered(other.answered), response(other.response), results(other.results), error(std::move(other.error)) {
  // Without this both objects would release the same reference.
  other.results = nullptr;
}

PortalAnswer::~PortalAnswer() {
  if (results) g_variant_unref(results);
}

PortalAnswer CallPortal(const char* interface, const char* method, const PortalParameters& parameters,
                        std::chrono::milliseconds timeout) {
  PortalAnswer answer;
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GError* error = nullptr;
  // The shared connection (a portal session lives as long as it); the signal is served by the
  // private context, which is the thread's default while subscribing.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    answer.error = std::string("no session bus: ") + (error ? error->message : "unknown");
  } else {
    // The process id and an atomic counter keep request paths distinct between calls, so one call
    // doesn't take another's Response.
    const std::string token = "pelorn" + std::to_string(getpid()) + "_" + std::to_string(++g_tokenCounter);
    Waiting waiting{&answer};
    const std::string owner = PortalOwner(bus);
    // Must come before the method call: the portal may send its Response as soon as it has the
    // request, and a later subscription would miss it.
    const guint subscription = g_dbus_connection_signal_subscribe(
        bus, owner.empty() ? kPortalName : owner.c_str(), "org.freedesktop.portal.Request", "Response", RequestPath(bus, token).c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, OnResponse,
        &waiting, nullptr);
    // The returned object path is not used, since the path was worked out from the token
    // beforehand.
    GVariant* reply = g_dbus_connection_call_sync(bus, kPortalName, kPortalPath, interface, method, parameters(token),
                                                  G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE,
                                                  static_cast<int>(timeout.count()), nullptr, &error);
    if (!reply) {
      answer.error = std::string("the desktop portal did not take the request: ") + (error ? error->message : "unknown");
    } else {
      g_variant_unref(reply);
      // The wait gets the full timeout again after the call itself, so 30 s can add up to nearly
      // 60 s. The source is attached to the private context because that is the only one the loop
      // below runs.
      GSource* timer = g_timeout_source_new(static_cast<guint>(timeout.count()));
      g_source_set_callback(timer, OnTimeout, &waiting, nullptr);
      g_source_attach(timer, context);
      while (!waiting.done) g_main_context_iteration(context, TRUE);
      g_source_destroy(timer);
      g_source_unref(timer);
      if (!answer.answered) answer.error = "the desktop portal did not answer in time";
    }
    // waiting is about to leave scope, and the subscription holds a pointer to it.
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    g_object_unref(bus);
  }
  if (error) g_error_free(error);
  g_main_context_pop_thread_default(context);
  // Lets the private context finish what unsubscribing left queued before it is released.
  while (g_main_context_iteration(context, FALSE)) {
  }
  g_main_context_unref(context);
  return answer;
}

std::string PortalOwner(GDBusConnection* bus) {
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "GetNameOwner", g_variant_new("(s)", kPortalName),
                                                G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (!reply) return {};
  const gchar* owner = nullptr;
  // "&s" borrows the text from reply, so it is copied before the unref.
  g_variant_get(reply, "(&s)", &owner);
  std::string unique = owner;
  g_variant_unref(reply);
  return unique;
}

bool PortalOffers(const char* interface) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    g_error_free(error);
    return false;
  }
  // Only the success of the read counts, not the version itself; an error or a 5 s timeout means
  // the interface is not offered.
  GVariant* reply = g_dbus_connection_call_sync(bus, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
                                                g_variant_new("(ss)", interface, "version"), G_VARIANT_TYPE("(v)"),
                                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  g_object_unref(bus);
  if (error) g_error_free(error);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}
