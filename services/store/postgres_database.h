#pragma once
// The database every replica shares: one PostgreSQL connection through libpq.
#include <libpq-fe.h>

#include <string>

#include "services/store/sql_database.h"

class PostgresDatabase : public SqlDatabase {
 public:
  // url: a libpq connection string or postgresql:// address. Throws std::runtime_error when the
  // server cannot be reached or refuses the connection.
  explicit PostgresDatabase(const std::string& url);
  ~PostgresDatabase() override;
  PostgresDatabase(const PostgresDatabase&) = delete;
  PostgresDatabase& operator=(const PostgresDatabase&) = delete;

  SqlDialect dialect() const override { return SqlDialect::kPostgres; }
  SqlResult Run(std::string_view sql, const std::vector<SqlValue>& params) override;
  void Execute(const char* sql) override;
  void Begin() override { Execute("BEGIN"); }
  void HoldLock(std::int64_t key) override;

 private:
  // Connects again when the connection was lost (the database restarted) and no transaction
  // was under way on it.
  void Reconnect();
  // Runs send; when it failed because the connection had gone away (the database restarted) and
  // no transaction was under way on it, once more on a fresh connection.
  template <typename Send>
  PGresult* WithFreshConnection(const Send& send);

  PGconn* m_connection = nullptr;
};
