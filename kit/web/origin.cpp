/*
 * Reduces an address to scheme, host and port in lower case, so that equal origins are equal
 * strings. An address that does not parse or has no host gives an empty string.
 */
#include <glib.h>

#include <memory>
#include <string>

#include "kit/web/web_view.h"

std::string OriginOf(const std::string& url) {
  std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr), g_uri_unref);
  if (!uri || !g_uri_get_host(uri.get()) || !*g_uri_get_host(uri.get())) return "";
  gchar* scheme = g_ascii_strdown(g_uri_get_scheme(uri.get()), -1);
  gchar* host = g_ascii_strdown(g_uri_get_host(uri.get()), -1);
  std::string origin = std::string(scheme) + "://" + host;
  const int port = g_uri_get_port(uri.get());
  const bool defaultPort = (origin.starts_with("http://") && port == 80) || (origin.starts_with("https://") && port == 443);
  // Port 443 on https is dropped and 8443 kept; GLib reports a missing port as -1.
  if (port > 0 && !defaultPort) origin += ":" + std::to_string(port);
  g_free(scheme);
  g_free(host);
  return origin;
}
