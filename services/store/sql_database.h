#pragma once
// One interface over the server's databases: a SQLite file for one machine, or PostgreSQL shared
// by every replica. Statements name their values $1, $2, ... and get them bound, never pasted in.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

enum class SqlDialect { kSqlite, kPostgres };

// Bytes kept as a blob (SQLite) or bytea (PostgreSQL), as opposed to text.
struct SqlBytes {
  std::string_view bytes;
};

using SqlValue = std::variant<std::nullptr_t, std::string_view, SqlBytes, std::int64_t>;

struct SqlResult {
  // Each cell's bytes (numbers in decimal), nothing for NULL.
  std::vector<std::vector<std::optional<std::string>>> rows;
  int changed = 0;  // rows changed by an INSERT, UPDATE or DELETE

  bool empty() const { return rows.empty(); }
  // Empty for NULL.
  std::string Text(std::size_t row, std::size_t column) const;
  // 0 for NULL.
  std::int64_t Int(std::size_t row, std::size_t column) const;
};

// A statement that failed; constraint violations (unique keys, foreign keys) are told apart
// because they are answers, not faults.
class SqlError : public std::runtime_error {
 public:
  SqlError(const std::string& message, bool constraint)
      : std::runtime_error(message), m_constraint(constraint) {}
  bool IsConstraintError() const { return m_constraint; }

 private:
  bool m_constraint;
};

class SqlDatabase {
 public:
  virtual ~SqlDatabase() = default;

  virtual SqlDialect dialect() const = 0;
  // One statement with $1, $2, ... bound to params in order. Throws SqlError.
  virtual SqlResult Run(std::string_view sql, const std::vector<SqlValue>& params = {}) = 0;
  // Fixed SQL text, possibly several statements (schema, transactions); never text built from
  // input. Throws SqlError.
  virtual void Execute(const char* sql) = 0;
  // Starts a transaction that holds the write lock from its start where the engine has one.
  virtual void Begin() = 0;
  // Within a transaction: other connections asking for the same key wait until it ends.
  virtual void HoldLock(std::int64_t key) = 0;
};

// Begin on construction; rolled back unless Commit was called.
class SqlTransaction {
 public:
  explicit SqlTransaction(SqlDatabase& db) : m_db(db) { m_db.Begin(); }
  ~SqlTransaction();
  SqlTransaction(const SqlTransaction&) = delete;
  SqlTransaction& operator=(const SqlTransaction&) = delete;
  void Commit();

 private:
  SqlDatabase& m_db;
  bool m_done = false;
};
