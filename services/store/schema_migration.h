#pragma once
// Each part of the server keeps its tables at a version; a start brings them up to date.
#include <span>

#include "services/store/sql_database.h"

// One list of steps per dialect: step i moves the part's tables from version i to i + 1.
struct SchemaSteps {
  std::span<const char* const> sqlite;
  std::span<const char* const> postgres;
};

// Runs the steps of component (a name of its own) past the version db keeps for it, in one
// transaction; replicas starting together take turns. Throws SqlError, or std::runtime_error
// when the database is newer than this program.
void MigrateSchema(SqlDatabase& db, const char* component, const SchemaSteps& steps);

// Keys of the locks the replicas take turns on.
inline constexpr std::int64_t kSchemaLockKey = 0x5045'4c4f'524e'0001;
inline constexpr std::int64_t kSharedFilesLockKey = 0x5045'4c4f'524e'0002;
