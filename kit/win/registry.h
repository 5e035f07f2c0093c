#pragma once
// A registry of string values: one INI file per hive, one section per key path (for example
// "Software\Vendor\Product"). Key paths and value names are compared without regard to case.
#include <map>
#include <optional>
#include <string>

enum class RegistryHive { kLocalMachine, kCurrentUser };

// The hive's file: /etc/xdg/PelornOCR/registry.ini for the machine, and
// $XDG_CONFIG_HOME/PelornOCR/registry.ini (default ~/.config) for the user. When the environment
// variable PELORN_REGISTRY_ROOT names a folder, the hives are <root>/machine.ini and <root>/user.ini.
std::wstring RegistryHivePath(RegistryHive hive);

// The values of one key as they were when it was opened.
class RegistryKey {
 public:
  // Nothing when the hive has no such key.
  static std::optional<RegistryKey> Open(RegistryHive hive, const std::wstring& keyPath);
  // Nothing when the value is missing.
  std::optional<std::wstring> QueryString(const std::wstring& valueName) const;

 private:
  std::map<std::wstring, std::wstring> m_values;  // by lower-case name
};

// Sets a value, creating the key and the hive's file when missing; false when it cannot be written
// or the hive's file exists but cannot be read (it is then left as it is).
bool RegistrySetString(RegistryHive hive, const std::wstring& keyPath, const std::wstring& valueName,
                       const std::wstring& value);
