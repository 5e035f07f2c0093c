// Read access to a built skin package, looking entries up the way the window toolkit does:
// without regard to case, with "\" and "/" alike.
#pragma once

#include <zip.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class SkinArchive {
 public:
  // Opens the zip file; on failure returns nothing and sets error.
  static std::optional<SkinArchive> Open(const std::string& path, std::string& error);

  // Entry names in archive order.
  const std::vector<std::string>& Entries() const { return m_entries; }
  // The entry name a layout's reference resolves to, if any.
  std::optional<std::string> Resolve(const std::string& reference) const;
  // The bytes of the entry a reference resolves to.
  std::optional<std::string> Read(const std::string& reference) const;

 private:
  struct Closer {
    void operator()(zip_t* archive) const { zip_discard(archive); }
  };
  explicit SkinArchive(zip_t* archive);

  std::unique_ptr<zip_t, Closer> m_archive;
  std::vector<std::string> m_entries;
};

// "main\Logo.PNG" -> "main/logo.png".
std::string NormaliseEntryName(std::string name);
