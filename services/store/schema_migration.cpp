/*
 * Brings a component's tables up to date from the version stored for it in schema_versions. The
 * lock is taken before the version is read, so a replica that had to wait finds the version
 * already raised and has nothing to run. The steps and the new version are committed together, so
 * an exception leaves the old tables with the old version.
 */
#include "services/store/schema_migration.h"

#include <string>

void MigrateSchema(SqlDatabase& db, const char* component, const SchemaSteps& steps) {
  std::span<const char* const> list =
      db.dialect() == SqlDialect::kSqlite ? steps.sqlite : steps.postgres;
  SqlTransaction transaction(db);
  db.HoldLock(kSchemaLockKey);
  db.Execute(
      "CREATE TABLE IF NOT EXISTS schema_versions ("
      "component TEXT PRIMARY KEY, version BIGINT NOT NULL)");
  SqlResult kept = db.Run("SELECT version FROM schema_versions WHERE component = $1",
                          {std::string_view(component)});
  std::int64_t version = kept.empty() ? 0 : kept.Int(0, 0);
  if (version > static_cast<std::int64_t>(list.size())) {
    throw std::runtime_error(std::string("the database's ") + component +
                             " tables are newer than this program (version " +
                             std::to_string(version) + "); run a newer pelornocr-server");
  }
  // Leaving without a commit rolls back, which also lets go of the lock.
  if (version == static_cast<std::int64_t>(list.size())) return;
  // The version is the index of the next step: at version 1 with three steps, list[1] and list[2]
  // run and 3 is stored. New steps therefore belong at the end of the list.
  for (std::size_t step = static_cast<std::size_t>(version); step < list.size(); ++step) {
    db.Execute(list[step]);
  }
  db.Run(
      "INSERT INTO schema_versions (component, version) VALUES ($1, $2) "
      "ON CONFLICT (component) DO UPDATE SET version = excluded.version",
      {std::string_view(component), static_cast<std::int64_t>(list.size())});
  transaction.Commit();
}
