/*
 * Keeps string values in one INI file per hive. Opening a key and setting a value work out the
 * file through the same path function, so both reach the same file while the environment stays
 * unchanged. An opened key is a copy of its values under lower-case names, so a value set later is
 * seen only after opening the key again.
 */
#include "kit/win/registry.h"

#include <glib.h>

#include <cstdlib>
#include <cwctype>

#include "kit/win/encoding.h"
#include "kit/win/folders.h"
#include "kit/win/ini.h"

namespace {

std::wstring Lower(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return text;
}

}  // namespace

std::wstring RegistryHivePath(const RegistryOwner& owner, RegistryHive hive) {
  const bool machine = hive == RegistryHive::kLocalMachine;
  // A variable that is set but empty counts as unset.
  if (const char* root = std::getenv(owner.rootVariable.c_str()); root && *root)
    return AnsiToWide(root) + (machine ? L"/machine.ini" : L"/user.ini");
  if (machine) return L"/etc/xdg/" + owner.product + L"/registry.ini";
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored and the home folder's .config is used.
  std::wstring base = config && config[0] == '/' ? AnsiToWide(config)
                                                 : AnsiToWide(g_get_home_dir()) + L"/.config";
  return base + L"/" + owner.product + L"/registry.ini";
}

std::optional<RegistryKey> RegistryKey::Open(const RegistryOwner& owner, RegistryHive hive,
                                             const std::wstring& keyPath) {
  std::string error;
  std::optional<IniContent> content = ReadIniFile(RegistryHivePath(owner, hive), error);
  if (!content || !content->HasSection(keyPath)) return std::nullopt;
  RegistryKey key;
  const std::wstring wanted = Lower(keyPath);
  // try_emplace keeps the first of duplicate names: "Path=a" followed by "path=b" leaves "path"
  // holding a.
  for (const IniEntry& entry : content->entries)
    if (Lower(entry.section) == wanted) key.m_values.try_emplace(Lower(entry.key), entry.value);
  return key;
}

std::optional<std::wstring> RegistryKey::QueryString(const std::wstring& valueName) const {
  auto found = m_values.find(Lower(valueName));
  if (found == m_values.end()) return std::nullopt;
  return found->second;
}

bool RegistrySetString(const RegistryOwner& owner, RegistryHive hive, const std::wstring& keyPath,
                       const std::wstring& valueName, const std::wstring& value) {
  const std::wstring path = RegistryHivePath(owner, hive);
  const std::string folder = WideToAnsi(FolderOf(path));
  // A new hive file needs its folder first; a folder that already exists counts as success.
  if (!folder.empty() && g_mkdir_with_parents(folder.c_str(), 0755) != 0) return false;
  return IniWriteString(path, keyPath, valueName, value);
}
