/*
 * Keeps the rows in one SQLite file. Opening follows a fixed order: the write-ahead log is checked
 * before SQLite can touch it, the file is made private before anything is written to it, and the
 * content is checked before the connection is put to use. After that Run handles single statements
 * with bound values and Execute fixed SQL, and both report through Fail, which reads the
 * connection's last error.
 */
#include "services/store/sqlite_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "services/store/wal_check.h"

namespace {

// SQLite creates the file with the process's umask; what it holds is for the owner's eyes only.
void MakePrivateFile(const std::filesystem::path& file) {
  // No O_TRUNC, so an existing database keeps its content. The fchmod below is for such files,
  // whose mode O_CREAT leaves alone.
  int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0 || fchmod(fd, 0600) != 0) {
    // Built before close, which may change errno.
    std::string message = "cannot create " + file.string() + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    throw std::runtime_error(message);
  }
  close(fd);
}

// The shared statements number their values $1, $2, ...; SQLite's own form of that is ?1, ?2.
std::string NumberedParameters(std::string_view sql) {
  // SQLite takes $1 for a name and numbers names by first appearance, so in "b = $2 AND a = $1"
  // the values would be swapped; ?2 is the second value wherever it stands. Each $ before a digit
  // is changed, even inside quotes, so statements must not hold such text as a literal.
  std::string text(sql);
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '$' && text[i + 1] >= '0' && text[i + 1] <= '9') text[i] = '?';
  }
  return text;
}

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

}  // namespace

SqliteDatabase::SqliteDatabase(const std::filesystem::path& file, const std::string& what) {
  CheckWriteAheadLog(file);
  MakePrivateFile(file);
  // FULLMUTEX makes SQLite serialize calls on this connection that come from several threads.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  // Even a failed open usually leaves a handle that holds the message and must be closed; it is
  // null only when memory ran out.
  if (sqlite3_open_v2(file.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
    std::string message =
        "cannot open " + file.string() + ": " + (m_db ? sqlite3_errmsg(m_db) : "out of memory");
    sqlite3_close(m_db);
    throw std::runtime_error(message);
  }
  sqlite3_extended_result_codes(m_db, 1);
  // Waits up to 5000 ms for another connection's lock before a statement fails as busy.
  sqlite3_busy_timeout(m_db, 5000);
  bool intact = false;
  try {
    // An undamaged database answers with the single row "ok"; otherwise the rows describe the
    // damage.
    SqlResult check = Run("PRAGMA quick_check", {});
    intact = !check.empty() && check.Text(0, 0) == "ok";
  } catch (const SqlError&) {
    // not a database at all: reported below like any damage
  }
  if (!intact) {
    // Closed by hand, because the destructor does not run for an object whose constructor throws.
    sqlite3_close(m_db);
    throw std::runtime_error(what + " " + file.string() + " is damaged");
  }
  // The file remembers WAL mode, but foreign keys are off by default on each new connection and
  // have to be switched on here.
  Execute("PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;");
}

SqliteDatabase::~SqliteDatabase() { sqlite3_close(m_db); }

void SqliteDatabase::Fail(const std::string& what) const {
  // The low byte of an extended code is its primary code: 2067, a unique key violation, & 0xff is
  // 19, SQLITE_CONSTRAINT.
  throw SqlError(what + ": " + sqlite3_errmsg(m_db),
                 (sqlite3_extended_errcode(m_db) & 0xff) == SQLITE_CONSTRAINT);
}

void SqliteDatabase::Execute(const char* sql) {
  if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail("SQL failed");
}

SqlResult SqliteDatabase::Run(std::string_view sql, const std::vector<SqlValue>& params) {
  std::string text = NumberedParameters(sql);
  sqlite3_stmt* prepared = nullptr;
  // Compiles just the first statement of the text; several at once are for Execute.
  if (sqlite3_prepare_v2(m_db, text.c_str(), static_cast<int>(text.size()), &prepared, nullptr) !=
      SQLITE_OK) {
    Fail("cannot prepare statement");
  }
  Statement statement(prepared, &sqlite3_finalize);
  for (std::size_t i = 0; i < params.size(); ++i) {
    // SQLite counts parameters from 1.
    int index = static_cast<int>(i) + 1;
    const SqlValue& value = params[i];
    int bound = SQLITE_OK;
    // SQLITE_TRANSIENT has SQLite make its own copy, so the caller's bytes need not outlive the
    // call.
    if (const auto* text = std::get_if<std::string_view>(&value)) {
      bound = sqlite3_bind_text(prepared, index, text->data(), static_cast<int>(text->size()),
                                SQLITE_TRANSIENT);
    } else if (const auto* bytes = std::get_if<SqlBytes>(&value)) {
      bound = sqlite3_bind_blob(prepared, index, bytes->bytes.data(),
                                static_cast<int>(bytes->bytes.size()), SQLITE_TRANSIENT);
    } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
      bound = sqlite3_bind_int64(prepared, index, *number);
    } else {
      bound = sqlite3_bind_null(prepared, index);
    }
    // Also reached with more values than the statement has parameters.
    if (bound != SQLITE_OK) Fail("cannot bind a value");
  }
  SqlResult result;
  for (;;) {
    int step = sqlite3_step(prepared);
    if (step == SQLITE_DONE) break;
    if (step != SQLITE_ROW) Fail("statement failed");
    auto& row = result.rows.emplace_back();
    for (int column = 0; column < sqlite3_column_count(prepared); ++column) {
      // Asked before the cell is read, since reading a number as text may convert it in place and
      // change the type.
      int type = sqlite3_column_type(prepared, column);
      if (type == SQLITE_NULL) {
        row.emplace_back();
        continue;
      }
      const void* bytes = type == SQLITE_BLOB
                              ? sqlite3_column_blob(prepared, column)
                              : static_cast<const void*>(sqlite3_column_text(prepared, column));
      // Must follow the read above: the length is then that of the converted text, 2 for the
      // number 42.
      int size = sqlite3_column_bytes(prepared, column);
      // The pointer is null for an empty blob, so it is used only when there are bytes.
      row.emplace_back(size > 0 ? std::string(static_cast<const char*>(bytes),
                                              static_cast<std::size_t>(size))
                                : std::string());
    }
  }
  // SQLite updates this count only for INSERT, UPDATE and DELETE; after a SELECT it still belongs
  // to an earlier statement.
  result.changed = sqlite3_changes(m_db);
  return result;
}
