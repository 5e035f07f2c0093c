/*
 * Opens a zip read-only through libzip, copies its entry names once, and serves entries by a
 * lookup that ignores case and slash direction. Read goes through Resolve first, so libzip is
 * always asked for the stored spelling.
 */
#include "skin_archive.h"

#include <algorithm>
#include <cctype>

std::string NormaliseEntryName(std::string name) {
  for (char& c : name) {
    c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

std::optional<SkinArchive> SkinArchive::Open(const std::string& path, std::string& error) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (!archive) {
    zip_error_t zipError;
    zip_error_init_with_code(&zipError, code);
    // The message is copied into error before zip_error_fini releases the storage behind it.
    error = path + ": " + zip_error_strerror(&zipError);
    zip_error_fini(&zipError);
    return std::nullopt;
  }
  return SkinArchive(archive);
}

// Takes ownership of the handle. An entry whose name can't be read is kept as an empty string, so
// indexes still follow the archive.
SkinArchive::SkinArchive(zip_t* archive) : m_archive(archive) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    m_entries.emplace_back(name ? name : "");
  }
}

std::optional<std::string> SkinArchive::Resolve(const std::string& reference) const {
  const std::string wanted = NormaliseEntryName(reference);
  // If two entries differ only in case or slashes, the first in archive order wins.
  const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const std::string& entry) {
    return NormaliseEntryName(entry) == wanted;
  });
  if (found == m_entries.end()) return std::nullopt;
  return *found;
}

std::optional<std::string> SkinArchive::Read(const std::string& reference) const {
  const auto entry = Resolve(reference);
  if (!entry) return std::nullopt;
  zip_stat_t stat;
  if (zip_stat(m_archive.get(), entry->c_str(), 0, &stat) != 0) return std::nullopt;
  // The deleter closes the entry on each return below, including the one for a short read.
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen(m_archive.get(), entry->c_str(), 0),
                                                          zip_fclose);
  if (!file) return std::nullopt;
  std::string bytes(stat.size, '\0');
  if (zip_fread(file.get(), bytes.data(), stat.size) != static_cast<zip_int64_t>(stat.size)) {
    return std::nullopt;
  }
  return bytes;
}
