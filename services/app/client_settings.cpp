/*
 * Writes the client's ini values one at a time, stopping with an exception at the first failure,
 * so keys written before it keep their new values.
 */
#include "services/app/client_settings.h"

#include <stdexcept>

#include "kit/win/encoding.h"
#include "kit/win/ini.h"

void WriteClientSettings(const std::filesystem::path& folder, const std::string& baseAddress,
                         int port, const std::filesystem::path& caFile) {
  std::wstring path = AnsiToWide((folder / kClientSettingsFile).c_str());
  std::wstring base = AnsiToWide(baseAddress.c_str());
  // Port 8443 gives providerDomain ".localhost:8443". The CA path is made absolute because a
  // relative one would depend on the working directory of whoever reads it.
  std::pair<const wchar_t*, std::wstring> values[] = {
      {L"homeHost", base},
      {L"webSiteHost", base},
      {L"apiHost", base},
      {L"providerDomain", L".localhost:" + std::to_wstring(port)},
      {L"caFile", AnsiToWide(std::filesystem::absolute(caFile).c_str())}};
  for (const auto& [key, value] : values) {
    if (!IniWriteString(path, L"Settings", key, value)) {
      throw std::runtime_error("cannot write " + (folder / kClientSettingsFile).string());
    }
  }
}
