#include "client/companions/pdf_converter.h"

#include "client/app/app_globals.h"
#include "client/companions/run_installer.h"
#include "kit/win/registry.h"

namespace {

const wchar_t kConverterName[] = L"PelornPDFConver";
// A 1024-byte buffer of two-byte characters holds 511 of them and the closing NUL.
constexpr std::size_t kUninstallStringMax = 511;

}  // namespace

std::wstring UninstallKeyPath(const std::wstring& name) {
  return L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name;
}

std::wstring ReadUninstallString(const RegistryKey& key) {
  std::wstring value = key.QueryString(L"UninstallString").value_or(L"");
  if (value.size() > kUninstallStringMax) return {};
  return value.substr(0, value.find(L'\0'));
}

std::wstring GetPdfConverterPath() {
  std::wstring uninstaller;
  if (auto key = RegistryKey::Open(kClientRegistry, RegistryHive::kLocalMachine, UninstallKeyPath(kConverterName)))
    uninstaller = ReadUninstallString(*key);
  // Without a folder the name would be looked up in whatever the current folder is.
  const std::size_t slash = uninstaller.rfind(L'/');
  if (slash == std::wstring::npos) return {};
  // A quoted uninstall string keeps its opening quote and so names no file.
  return uninstaller.substr(0, slash + 1) + kConverterName;
}

bool RunPdfInstaller(const std::wstring& parameters) {
  return RunAndWait(g_pdfInstallerPath, parameters);
}
