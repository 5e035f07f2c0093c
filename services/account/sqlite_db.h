#pragma once
// Thin RAII layer over SQLite: one connection, prepared statements with bound values only.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

class SqliteDb;

class SqliteStatement {
 public:
  SqliteStatement(SqliteDb& db, std::string_view sql);  // throws std::runtime_error
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Parameters are numbered from 1; each returns *this so calls chain.
  SqliteStatement& Bind(int index, std::string_view text);
  SqliteStatement& BindBlob(int index, std::string_view bytes);
  SqliteStatement& Bind(int index, std::int64_t value);
  SqliteStatement& BindNull(int index);

  // Next row: true while there is one, false when done. Throws on errors (constraint
  // violations included: see IsConstraintError).
  bool Step();
  // Runs a statement that returns no rows.
  void Run();

  // Columns are numbered from 0.
  std::string Text(int column) const;
  std::string Blob(int column) const;
  std::int64_t Int(int column) const;

 private:
  SqliteDb& m_db;
  sqlite3_stmt* m_statement = nullptr;
};

// A failed step, with SQLite's extended result code.
class SqliteError : public std::runtime_error {
 public:
  SqliteError(const std::string& message, int code) : std::runtime_error(message), m_code(code) {}
  bool IsConstraintError() const { return (m_code & 0xff) == SQLITE_CONSTRAINT; }

 private:
  int m_code;
};

class SqliteDb {
 public:
  // Opens or creates the database file; throws SqliteError.
  explicit SqliteDb(const std::filesystem::path& path);
  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  // Runs fixed SQL text (schema, pragmas, transactions); never text built from input.
  void Execute(const char* sql);
  // Rows changed by the last statement.
  int Changes() const;
  sqlite3* handle() const { return m_db; }
  [[noreturn]] void Fail(const std::string& what) const;

 private:
  sqlite3* m_db = nullptr;
};

// BEGIN IMMEDIATE on construction; ROLLBACK unless Commit was called.
class SqliteTransaction {
 public:
  explicit SqliteTransaction(SqliteDb& db);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;
  void Commit();

 private:
  SqliteDb& m_db;
  bool m_done = false;
};
