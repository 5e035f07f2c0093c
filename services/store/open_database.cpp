/*
 * Chooses the engine: an empty url opens the SQLite file, any other connects to PostgreSQL, which
 * needs neither sqliteFile nor what.
 */
#include "services/store/open_database.h"

#include "services/store/postgres_database.h"
#include "services/store/sqlite_database.h"

std::unique_ptr<SqlDatabase> OpenDatabase(const std::string& url,
                                          const std::filesystem::path& sqliteFile,
                                          const std::string& what) {
  if (url.empty()) return std::make_unique<SqliteDatabase>(sqliteFile, what);
  return std::make_unique<PostgresDatabase>(url);
}
