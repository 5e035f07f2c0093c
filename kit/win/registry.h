#pragma once
// A registry of string values: one INI file per hive, one section per key path (for example
// "Software\Vendor\Product"). Key paths and value names are compared without regard to case.
#include <map>
#include <optional>
#include <string>

enum class RegistryHive { kLocalMachine, kCurrentUser };

// Whose registry it is: the product's folder under the configuration folders, and the environment
// variable that may name another folder for the hives.
struct RegistryOwner {
  std::wstring product;
  std::string rootVariable;
};

// The hive's file: /etc/xdg/PRODUCT/registry.ini for the machine, and
// $XDG_CONFIG_HOME/PRODUCT/registry.ini (default ~/.config) for the user. When the owner's root
// variable names a folder, the hives are <root>/machine.ini and <root>/user.ini.
std::wstring RegistryHivePath(const RegistryOwner& owner, RegistryHive hive);

// The values of one key as they were when it was opened.
class RegistryKey {
 public:
  // Nothing when the hive has no such key.
  static std::optional<RegistryKey> Open(const RegistryOwner& owner, RegistryHive hive, const std::wstring& keyPath);
  // Nothing when the value is missing.
  std::optional<std::wstring> QueryString(const std::wstring& valueName) const;

 private:
  std::map<std::wstring, std::wstring> m_values;  // by lower-case name
};

// Sets a value, creating the key and the hive's file when missing; false when it cannot be written
// or the hive's file exists but cannot be read (it is then left as it is).
bool RegistrySetString(const RegistryOwner& owner, RegistryHive hive, const std::wstring& keyPath,
                       const std::wstring& valueName, const std::wstring& value);
