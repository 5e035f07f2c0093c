#include "kit/win/registry.h"

#include <glib.h>

#include <cstdlib>
#include <cwctype>
#include <memory>

#include "kit/win/encoding.h"
#include "kit/win/folders.h"

namespace {

using KeyFile = std::unique_ptr<GKeyFile, decltype(&g_key_file_free)>;
using StringList = std::unique_ptr<gchar*, decltype(&g_strfreev)>;

std::wstring Lower(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return text;
}

// The hive's content; empty when its file is missing. Nothing when the file exists but cannot be
// read, so that a write never replaces it.
std::optional<KeyFile> LoadHive(RegistryHive hive) {
  KeyFile file(g_key_file_new(), &g_key_file_free);
  GError* error = nullptr;
  g_key_file_load_from_file(file.get(), WideToAnsi(RegistryHivePath(hive)).c_str(),
                            G_KEY_FILE_KEEP_COMMENTS, &error);
  if (!error) return file;
  const bool missing = error->domain == G_FILE_ERROR && error->code == G_FILE_ERROR_NOENT;
  g_error_free(error);
  if (missing) return file;
  return std::nullopt;
}

// The file's own spelling of a group or of a key of group, found without regard to case.
std::optional<std::string> FindName(GKeyFile* file, const char* group, const std::wstring& name) {
  StringList names(group ? g_key_file_get_keys(file, group, nullptr, nullptr)
                         : g_key_file_get_groups(file, nullptr),
                   &g_strfreev);
  if (!names) return std::nullopt;
  const std::wstring wanted = Lower(name);
  for (gchar** n = names.get(); *n; ++n)
    if (Lower(Utf8ToWide(*n)) == wanted) return std::string(*n);
  return std::nullopt;
}

}  // namespace

std::wstring RegistryHivePath(RegistryHive hive) {
  const bool machine = hive == RegistryHive::kLocalMachine;
  if (const char* root = std::getenv("PELORN_REGISTRY_ROOT"); root && *root)
    return AnsiToWide(root) + (machine ? L"/machine.ini" : L"/user.ini");
  if (machine) return L"/etc/xdg/PelornOCR/registry.ini";
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::wstring base = config && config[0] == '/' ? AnsiToWide(config)
                                                 : AnsiToWide(g_get_home_dir()) + L"/.config";
  return base + L"/PelornOCR/registry.ini";
}

std::optional<RegistryKey> RegistryKey::Open(RegistryHive hive, const std::wstring& keyPath) {
  std::optional<KeyFile> hiveFile = LoadHive(hive);
  if (!hiveFile) return std::nullopt;
  GKeyFile* file = hiveFile->get();
  std::optional<std::string> group = FindName(file, nullptr, keyPath);
  if (!group) return std::nullopt;
  RegistryKey key;
  StringList names(g_key_file_get_keys(file, group->c_str(), nullptr, nullptr), &g_strfreev);
  for (gchar** n = names.get(); n && *n; ++n) {
    gchar* value = g_key_file_get_string(file, group->c_str(), *n, nullptr);
    if (!value) continue;
    key.m_values[Lower(Utf8ToWide(*n))] = Utf8ToWide(value);
    g_free(value);
  }
  return key;
}

std::optional<std::wstring> RegistryKey::QueryString(const std::wstring& valueName) const {
  auto found = m_values.find(Lower(valueName));
  if (found == m_values.end()) return std::nullopt;
  return found->second;
}

bool RegistrySetString(RegistryHive hive, const std::wstring& keyPath, const std::wstring& valueName,
                       const std::wstring& value) {
  std::optional<KeyFile> hiveFile = LoadHive(hive);
  if (!hiveFile) return false;
  GKeyFile* file = hiveFile->get();
  std::string group = FindName(file, nullptr, keyPath).value_or(WideToUtf8(keyPath));
  std::string name = FindName(file, group.c_str(), valueName).value_or(WideToUtf8(valueName));
  g_key_file_set_string(file, group.c_str(), name.c_str(), WideToUtf8(value).c_str());
  const std::wstring path = RegistryHivePath(hive);
  const std::string folder = WideToAnsi(FolderOf(path));
  if (!folder.empty() && g_mkdir_with_parents(folder.c_str(), 0755) != 0) return false;
  return g_key_file_save_to_file(file, WideToAnsi(path).c_str(), nullptr);
}
