#pragma once
// Whether a server certificate chains to a CA of the given file and names the address's host.
#include <gio/gio.h>

#include <string>

bool IsVouchedByCaFile(GTlsCertificate* certificate, const std::string& url, const std::string& caFile);
