#pragma once
// Calls to the desktop portal (org.freedesktop.portal.Desktop on the session bus) whose answer
// comes later as the Response signal of a request object. Interface thread; the wait runs a
// private main context, so no window message is handled meanwhile.
#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <string>

struct PortalAnswer {
  bool answered = false;     // a Response arrived
  guint32 response = 2;      // 0 done, 1 cancelled by the user, 2 failed
  GVariant* results = nullptr;  // a{sv}, owned
  std::string error;         // why there is no answer
  PortalAnswer() = default;
  PortalAnswer(PortalAnswer&& other) noexcept;
  PortalAnswer& operator=(PortalAnswer&&) = delete;
  ~PortalAnswer();
};

// The parameters of the call, given the handle token to put into its options.
using PortalParameters = std::function<GVariant*(const std::string& token)>;

// Calls interface.method on the portal and waits for its Response.
PortalAnswer CallPortal(const char* interface, const char* method, const PortalParameters& parameters,
                        std::chrono::milliseconds timeout);
// The unique bus name of the portal's present owner (empty when none): signals are taken from it
// alone, matched at once rather than after the bus has told who owns the portal's name.
std::string PortalOwner(GDBusConnection* bus);
// True when the portal offers the interface (its "version" property can be read).
bool PortalOffers(const char* interface);
