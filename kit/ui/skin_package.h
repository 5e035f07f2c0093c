#pragma once
// Skin packages: zip archives of layouts and pictures, embedded in the program at build time
// (kit_ui_embed_package in CMake) and read from memory. Entry names ignore case and treat
// "\" and "/" alike.
#include <cstddef>
#include <map>
#include <memory>
#include <string>

// Resource kinds a window reports from GetResourceType.
enum UILIB_RESOURCETYPE { UILIB_FILE = 1, UILIB_ZIP = 2, UILIB_RESOURCE = 3, UILIB_ZIPRESOURCE = 4 };

struct zip;

class SkinPackage {
 public:
  // Opens an archive held in memory that outlives the package; nullptr if it is not a zip.
  static std::unique_ptr<SkinPackage> Open(const void* data, std::size_t size);
  ~SkinPackage();
  bool Has(const std::wstring& name) const;
  // Reads a whole entry; false when there is none or it cannot be read.
  bool Read(const std::wstring& name, std::string& bytes) const;
  static std::wstring NormalizeName(const std::wstring& name);

 private:
  SkinPackage() = default;
  zip* m_archive = nullptr;
  std::map<std::wstring, std::uint64_t> m_entries;
};

// Called by the code kit_ui_embed_package generates, before main.
void RegisterEmbeddedPackage(int resourceId, const char* name, const unsigned char* data,
                             std::size_t size);
// Among several packages embedded under one id (skinview), chooses the one windows read.
bool SelectEmbeddedPackage(int resourceId, const std::string& name);
// The package windows with this id read; nullptr when none is embedded.
const SkinPackage* FindEmbeddedPackage(int resourceId);
