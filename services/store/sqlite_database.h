#pragma once
// The one-machine database: a SQLite file of the data folder, one connection.
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "services/store/sql_database.h"

class SqliteDatabase : public SqlDatabase {
 public:
  // Opens or creates file (mode 0600, write-ahead log, foreign keys on); what names the database
  // in messages ("the account database"). Throws std::runtime_error when the file cannot be
  // opened or is damaged.
  SqliteDatabase(const std::filesystem::path& file, const std::string& what);
  ~SqliteDatabase() override;
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  SqlDialect dialect() const override { return SqlDialect::kSqlite; }
  SqlResult Run(std::string_view sql, const std::vector<SqlValue>& params) override;
  void Execute(const char* sql) override;
  void Begin() override { Execute("BEGIN IMMEDIATE"); }
  // BEGIN IMMEDIATE already keeps every other writer out.
  void HoldLock(std::int64_t) override {}

 private:
  [[noreturn]] void Fail(const std::string& what) const;

  sqlite3* m_db = nullptr;
};
