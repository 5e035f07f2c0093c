#pragma once
// The local certificate authority and the server certificate it signs, kept in the data folder.
#include <filesystem>
#include <string>
#include <vector>

struct TlsFiles {
  std::filesystem::path caCert;      // ca.pem, what clients trust
  std::filesystem::path caKey;       // ca.key, mode 0600
  std::filesystem::path serverCert;  // server.pem
  std::filesystem::path serverKey;   // server.key, mode 0600
};

// The host names the server certificate covers besides the address 127.0.0.1.
std::vector<std::string> ServerHostNames(const std::string& region);

// Reuses the CA and server certificate in folder when they are whole, valid and cover the
// region's names; makes new ones otherwise (a new CA forces a new server certificate).
// Throws std::runtime_error.
TlsFiles EnsureTlsFiles(const std::filesystem::path& folder, const std::string& region);
