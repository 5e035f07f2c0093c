/*
 * Reconciles named files between the data folder and database rows in two passes under one lock:
 * rows overwrite the folder first, then what the callback left in the folder overwrites the rows.
 */
#include "services/app/shared_files.h"

#include <optional>

#include "services/store/file_io.h"
#include "services/store/schema_migration.h"

namespace {

constexpr const char* kSharedFileSteps[] = {
    "CREATE TABLE shared_files (name TEXT PRIMARY KEY, content BYTEA NOT NULL);"};

}  // namespace

void SyncSharedFiles(SqlDatabase& db, const std::filesystem::path& folder,
                     const std::vector<SharedFile>& files, const std::function<void()>& make) {
  MigrateSchema(db, "shared_files", {{}, kSharedFileSteps});
  SqlTransaction transaction(db);
  db.HoldLock(kSharedFilesLockKey);
  std::vector<std::optional<std::string>> stored;
  for (const SharedFile& file : files) {
    SqlResult row =
        db.Run("SELECT content FROM shared_files WHERE name = $1", {std::string_view(file.name)});
    stored.push_back(row.empty() ? std::nullopt : std::optional(row.Text(0, 0)));
    // Comparing first leaves a matching file untouched; an empty read result compares unequal to
    // the row, so the file is written.
    if (stored.back() && ReadWholeFile(folder / file.name) != stored.back()) {
      WriteFileAtomically(folder / file.name, *stored.back(), file.mode);
    }
  }
  make();
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::optional<std::string> content = ReadWholeFile(folder / files[i].name);
    // stored runs parallel to files, so index i pairs them; a file that still yields no content
    // after make keeps whatever row it had.
    if (!content || content == stored[i]) continue;
    db.Run(
        "INSERT INTO shared_files (name, content) VALUES ($1, $2) "
        "ON CONFLICT (name) DO UPDATE SET content = excluded.content",
        {std::string_view(files[i].name), SqlBytes{*content}});
  }
  transaction.Commit();
}
