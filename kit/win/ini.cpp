#include "kit/win/ini.h"

#include <glib.h>

#include <memory>

#include "kit/win/encoding.h"

namespace {

using KeyFile = std::unique_ptr<GKeyFile, decltype(&g_key_file_free)>;

KeyFile Load(const std::wstring& path) {
  KeyFile file(g_key_file_new(), &g_key_file_free);
  g_key_file_load_from_file(file.get(), WideToAnsi(path).c_str(), G_KEY_FILE_KEEP_COMMENTS,
                            nullptr);
  return file;
}

}  // namespace

std::wstring IniReadString(const std::wstring& path, const std::wstring& section,
                           const std::wstring& key, const std::wstring& fallback) {
  KeyFile file = Load(path);
  gchar* value = g_key_file_get_value(file.get(), WideToUtf8(section).c_str(),
                                      WideToUtf8(key).c_str(), nullptr);
  if (!value) return fallback;
  std::wstring result = Utf8ToWide(value);
  g_free(value);
  return result;
}

bool IniWriteString(const std::wstring& path, const std::wstring& section, const std::wstring& key,
                    const std::wstring& value) {
  KeyFile file = Load(path);
  g_key_file_set_value(file.get(), WideToUtf8(section).c_str(), WideToUtf8(key).c_str(),
                       WideToUtf8(value).c_str());
  return g_key_file_save_to_file(file.get(), WideToAnsi(path).c_str(), nullptr);
}
