/*
 * Checks a server certificate against the CAs of one file, for the host in the address; a file
 * that cannot be loaded counts as a refusal.
 */
#include "kit/web/ca_trust.h"

bool IsVouchedByCaFile(GTlsCertificate* certificate, const std::string& url, const std::string& caFile) {
  if (caFile.empty() || !certificate) return false;
  GError* error = nullptr;
  GTlsDatabase* database = g_tls_file_database_new(caFile.c_str(), &error);
  if (!database) {
    g_error_free(error);
    return false;
  }
  // Port 443 applies only when the address names none.
  GSocketConnectable* identity = g_network_address_parse_uri(url.c_str(), 443, nullptr);
  const GTlsCertificateFlags problems =
      g_tls_database_verify_chain(database, certificate, G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER, identity,
                                  nullptr, G_TLS_DATABASE_VERIFY_NONE, nullptr, &error);
  // Without an identity the host would go unchecked, so an address that does not parse is refused
  // too.
  const bool vouched = identity && !error && problems == 0;
  if (error) g_error_free(error);
  if (identity) g_object_unref(identity);
  g_object_unref(database);
  return vouched;
}
