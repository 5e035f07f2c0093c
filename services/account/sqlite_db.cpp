/*
 * Wraps an SQLite connection, its statements and its transactions in objects that release them on
 * destruction. Statements and transactions hold a reference to the SqliteDb, which must outlive
 * them. Failures go through Fail, which turns the connection's latest error into an SqliteError,
 * so it has to be called before another SQLite call replaces that error.
 */
#include "services/account/sqlite_db.h"

SqliteDb::SqliteDb(const std::filesystem::path& path) {
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
    // SQLite can hand back a handle even when opening fails. The message is read from it before
    // closing, and closing happens here because the destructor doesn't run after a throwing
    // constructor.
    std::string message =
        "cannot open " + path.string() + ": " + (m_db ? sqlite3_errmsg(m_db) : "out of memory");
    sqlite3_close(m_db);
    throw SqliteError(message, SQLITE_CANTOPEN);
  }
  // Codes then carry detail in the upper bits: a unique violation is 2067, and 2067 & 0xff = 19 is
  // SQLITE_CONSTRAINT.
  sqlite3_extended_result_codes(m_db, 1);
  // Waits up to 5 seconds for another connection's lock before reporting SQLITE_BUSY.
  sqlite3_busy_timeout(m_db, 5000);
}

SqliteDb::~SqliteDb() { sqlite3_close(m_db); }

void SqliteDb::Execute(const char* sql) {
  if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail("SQL failed");
}

int SqliteDb::Changes() const { return sqlite3_changes(m_db); }

void SqliteDb::Fail(const std::string& what) const {
  throw SqliteError(what + ": " + sqlite3_errmsg(m_db), sqlite3_extended_errcode(m_db));
}

SqliteStatement::SqliteStatement(SqliteDb& db, std::string_view sql) : m_db(db) {
  // Passing the length lets sql be a view without a terminating zero.
  if (sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &m_statement,
                         nullptr) != SQLITE_OK) {
    db.Fail("cannot prepare statement");
  }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(m_statement); }

SqliteStatement& SqliteStatement::Bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so text may go away before Step.
  if (sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT) != SQLITE_OK) {
    m_db.Fail("cannot bind text");
  }
  return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int index, std::string_view bytes) {
  if (sqlite3_bind_blob(m_statement, index, bytes.data(), static_cast<int>(bytes.size()),
                        SQLITE_TRANSIENT) != SQLITE_OK) {
    m_db.Fail("cannot bind blob");
  }
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(m_statement, index, value) != SQLITE_OK) m_db.Fail("cannot bind number");
  return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index) {
  if (sqlite3_bind_null(m_statement, index) != SQLITE_OK) m_db.Fail("cannot bind null");
  return *this;
}

bool SqliteStatement::Step() {
  int result = sqlite3_step(m_statement);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  m_db.Fail("statement failed");
}

void SqliteStatement::Run() {
  while (Step()) {
  }
}

std::string SqliteStatement::Text(int column) const {
  // The text call comes before the size call because it may convert the value, and the size must
  // be that of the converted text. NULL becomes an empty string.
  const unsigned char* text = sqlite3_column_text(m_statement, column);
  int size = sqlite3_column_bytes(m_statement, column);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
              : std::string();
}

std::string SqliteStatement::Blob(int column) const {
  const void* bytes = sqlite3_column_blob(m_statement, column);
  int size = sqlite3_column_bytes(m_statement, column);
  return bytes ? std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size))
               : std::string();
}

std::int64_t SqliteStatement::Int(int column) const {
  return sqlite3_column_int64(m_statement, column);
}

// Taking the write lock at the start avoids failing later when a read has to become a write.
SqliteTransaction::SqliteTransaction(SqliteDb& db) : m_db(db) { m_db.Execute("BEGIN IMMEDIATE"); }

SqliteTransaction::~SqliteTransaction() {
  // Calls SQLite directly, since Execute could throw and an exception leaving a destructor ends
  // the program.
  if (!m_done) sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::Commit() {
  m_db.Execute("COMMIT");
  // Set after COMMIT succeeds, so a failed one is still rolled back.
  m_done = true;
}
