/*
 * Reads zip archives from memory through libzip and keeps a process-wide list of the embedded
 * ones. Open indexes the entry names once in normalized form, and Has and Read normalize the name
 * they are given the same way, so the two meet. Embedded packages are registered by id and name
 * and opened only when first looked up.
 */
#include "kit/ui/skin_package.h"

#include <zip.h>

#include <cwctype>
#include <vector>

#include "kit/win/encoding.h"

std::unique_ptr<SkinPackage> SkinPackage::Open(const void* data, std::size_t size) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer with the caller; libzip reads from it until the archive is closed.
  zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
  if (!source) {
    zip_error_fini(&error);
    return nullptr;
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (!archive) {
    // libzip takes over the source only when opening succeeds, so it is freed here.
    zip_source_free(source);
    return nullptr;
  }
  std::unique_ptr<SkinPackage> package(new SkinPackage());
  package->m_archive = archive;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    // Names that normalize alike keep the first entry: "Img\A.png" and "img/a.png" both become
    // "img/a.png".
    if (name) package->m_entries.emplace(NormalizeName(Utf8ToWide(name)), i);
  }
  return package;
}

SkinPackage::~SkinPackage() {
  if (m_archive) zip_discard(m_archive);
}

std::wstring SkinPackage::NormalizeName(const std::wstring& name) {
  std::wstring out;
  out.reserve(name.size());
  for (wchar_t c : name) out.push_back(c == L'\\' ? L'/' : static_cast<wchar_t>(std::towlower(c)));
  while (out.rfind(L"./", 0) == 0) out.erase(0, 2);
  while (!out.empty() && out[0] == L'/') out.erase(0, 1);
  return out;
}

bool SkinPackage::Has(const std::wstring& name) const {
  return m_entries.count(NormalizeName(name)) != 0;
}

bool SkinPackage::Read(const std::wstring& name, std::string& bytes) const {
  auto it = m_entries.find(NormalizeName(name));
  if (it == m_entries.end()) return false;
  zip_stat_t stat;
  if (zip_stat_index(m_archive, it->second, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
    return false;
  zip_file_t* file = zip_fopen_index(m_archive, it->second, 0);
  if (!file) return false;
  // From here on bytes is overwritten, even if the read then falls short. An empty entry skips the
  // read and succeeds.
  bytes.resize(stat.size);
  zip_int64_t got = stat.size ? zip_fread(file, bytes.data(), stat.size) : 0;
  zip_fclose(file);
  return got == static_cast<zip_int64_t>(stat.size);
}

namespace {

struct Embedded {
  int id;
  std::string name;
  const unsigned char* data;
  std::size_t size;
  std::unique_ptr<SkinPackage> opened;
};

// A function-local static is built on first use, so registration before main finds a ready list.
std::vector<Embedded>& embedded() {
  static std::vector<Embedded> list;
  return list;
}

std::map<int, std::string>& selected() {
  static std::map<int, std::string> choice;
  return choice;
}

}  // namespace

void RegisterEmbeddedPackage(int resourceId, const char* name, const unsigned char* data,
                             std::size_t size) {
  embedded().push_back({resourceId, name, data, size, nullptr});
}

bool SelectEmbeddedPackage(int resourceId, const std::string& name) {
  for (const Embedded& e : embedded())
    if (e.id == resourceId && e.name == name) {
      selected()[resourceId] = name;
      return true;
    }
  return false;
}

const SkinPackage* FindEmbeddedPackage(int resourceId) {
  auto choice = selected().find(resourceId);
  for (Embedded& e : embedded()) {
    // Without a choice, the first package registered under the id is used.
    if (e.id != resourceId || (choice != selected().end() && choice->second != e.name)) continue;
    if (!e.opened) e.opened = SkinPackage::Open(e.data, e.size);
    return e.opened.get();
  }
  return nullptr;
}
