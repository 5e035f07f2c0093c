#pragma once
// The settings file that points the client at this server.
#include <filesystem>
#include <string>

inline constexpr char kClientSettingsFile[] = "PelornOCR.ini";

// Writes folder/PelornOCR.ini, section Settings: homeHost, webSiteHost and apiHost set to
// baseAddress, providerDomain ".localhost:PORT", caFile the absolute CA path. Throws
// std::runtime_error when the file cannot be written.
void WriteClientSettings(const std::filesystem::path& folder, const std::string& baseAddress,
                         int port, const std::filesystem::path& caFile);
