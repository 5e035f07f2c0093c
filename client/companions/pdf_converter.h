#pragma once
// The sibling PDF converter: whether it is installed, and running its downloaded installer.
#include <string>

class RegistryKey;

// "Software\Microsoft\Windows\CurrentVersion\Uninstall\" followed by name.
std::wstring UninstallKeyPath(const std::wstring& name);
// The key's "UninstallString"; empty when it is missing or longer than its 1024-byte buffer holds.
std::wstring ReadUninstallString(const RegistryKey& key);
// The converter's program beside its uninstaller, from the machine hive's uninstall entry; empty
// when there is no entry or its uninstall string names no folder.
std::wstring GetPdfConverterPath();
// Runs g_pdfInstallerPath with parameters and waits for it; false when it is missing or could not
// be started.
bool RunPdfInstaller(const std::wstring& parameters);
