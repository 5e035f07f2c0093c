/*
 * Runs the server's statements on one libpq connection. Run and Execute both send through
 * WithFreshConnection, which resets a lost connection and repeats the statement if no transaction
 * was open, and both turn a failed result into SqlError. Run passes its values apart from the SQL
 * text and reads the cells back in text format, so that numbers arrive in decimal and bytea has to
 * be decoded. Results are owned by a smart pointer that clears them when an error is thrown.
 */
#include "services/store/postgres_database.h"

#include <memory>

namespace {

constexpr Oid kByteaType = 17;  // pg_type's oid of bytea

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// SQLSTATE class 23: integrity constraint violations.
bool IsConstraintViolation(const PGresult* result) {
  // Null when the error did not come from the server, as with a lost connection; that is no
  // constraint violation. A duplicate key has state 23505 and is one.
  const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
  return state && state[0] == '2' && state[1] == '3';
}

std::string Trimmed(const char* message) {
  // libpq ends its messages with a newline, which would break up the log lines they are put into.
  std::string text = message ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

PostgresDatabase::PostgresDatabase(const std::string& url) {
  m_connection = PQconnectdb(url.c_str());
  // PQconnectdb returns null just when memory runs out; other failures give an object that holds
  // the message and still has to be finished. The message is copied first because it belongs to
  // that object.
  if (!m_connection || PQstatus(m_connection) != CONNECTION_OK) {
    std::string message = "cannot connect to the database: " +
                          Trimmed(m_connection ? PQerrorMessage(m_connection) : "out of memory");
    PQfinish(m_connection);
    throw std::runtime_error(message);
  }
  // Quiet: schema statements on tables that exist already would otherwise print notices.
  PQsetNoticeProcessor(m_connection, [](void*, const char*) {}, nullptr);
}

PostgresDatabase::~PostgresDatabase() { PQfinish(m_connection); }

void PostgresDatabase::Reconnect() {
  if (PQstatus(m_connection) == CONNECTION_BAD) PQreset(m_connection);
}

template <typename Send>
PGresult* PostgresDatabase::WithFreshConnection(const Send& send) {
  Reconnect();
  // Within a transaction the work before this statement is lost with the connection.
  const bool outsideTransaction = PQtransactionStatus(m_connection) == PQTRANS_IDLE;
  // A null result counts as PGRES_FATAL_ERROR in PQresultStatus, so it takes the same path as
  // other failures.
  PGresult* result = send();
  const ExecStatusType status = PQresultStatus(result);
  // Sent again only if the connection itself broke: an SQL error on a live connection would come
  // back the same. Inside a transaction a repeat would run this statement without the ones before
  // it.
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || !outsideTransaction ||
      PQstatus(m_connection) != CONNECTION_BAD)
    return result;
  PQclear(result);
  PQreset(m_connection);
  return send();
}

void PostgresDatabase::Execute(const char* sql) {
  // PQexec takes several statements in one string, which the PQexecParams used by Run does not.
  Result result(WithFreshConnection([&] { return PQexec(m_connection, sql); }), &PQclear);
  ExecStatusType status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    throw SqlError("SQL failed: " + Trimmed(PQerrorMessage(m_connection)),
                   IsConstraintViolation(result.get()));
  }
}

// The lock belongs to the transaction and is let go by its commit or rollback. Outside a
// transaction it would be gone as soon as this statement ends.
void PostgresDatabase::HoldLock(std::int64_t key) {
  Run("SELECT pg_advisory_xact_lock($1)", {key});
}

SqlResult PostgresDatabase::Run(std::string_view sql, const std::vector<SqlValue>& params) {
  std::vector<std::string> texts;
  // Without the reserve, a growing vector would move its strings, and the pointers to short ones,
  // kept inside the string object, would dangle.
  texts.reserve(params.size());  // the values below point into it
  // Type 0 leaves it to the server to work out the type from the statement.
  std::vector<Oid> types(params.size(), 0);
  // A null pointer means SQL NULL, so a nullptr value needs no branch below.
  std::vector<const char*> values(params.size(), nullptr);
  std::vector<int> lengths(params.size(), 0);
  std::vector<int> formats(params.size(), 0);
  for (std::size_t i = 0; i < params.size(); ++i) {
    const SqlValue& value = params[i];
    if (const auto* text = std::get_if<std::string_view>(&value)) {
      texts.emplace_back(*text);  // text parameters must end with a zero byte
      values[i] = texts.back().c_str();
    } else if (const auto* bytes = std::get_if<SqlBytes>(&value)) {
      // Binary format (1) is sent with an explicit length, so zero bytes survive. The pointer goes
      // to the caller's bytes, which must live until the statement has run.
      types[i] = kByteaType;
      values[i] = bytes->bytes.data();
      lengths[i] = static_cast<int>(bytes->bytes.size());
      formats[i] = 1;
    } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
      texts.push_back(std::to_string(*number));
      values[i] = texts.back().c_str();
    }
  }
  // A string_view need not end with a zero byte, which libpq expects of the statement.
  std::string text(sql);
  Result result(WithFreshConnection([&] {
                  return PQexecParams(m_connection, text.c_str(), static_cast<int>(params.size()), types.data(),
                                      values.data(), lengths.data(), formats.data(), 0);
                }),
                &PQclear);
  ExecStatusType status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    throw SqlError("statement failed: " + Trimmed(PQerrorMessage(m_connection)),
                   IsConstraintViolation(result.get()));
  }
  SqlResult rows;
  const char* changed = PQcmdTuples(result.get());
  // The count comes as text, "3" for three rows, and is empty for statements that have none, such
  // as CREATE TABLE.
  rows.changed = changed && *changed ? std::stoi(changed) : 0;
  int columns = PQnfields(result.get());
  for (int r = 0; r < PQntuples(result.get()); ++r) {
    auto& row = rows.rows.emplace_back();
    for (int c = 0; c < columns; ++c) {
      if (PQgetisnull(result.get(), r, c)) {
        row.emplace_back();
      } else if (PQftype(result.get(), c) == kByteaType) {
        // In text format bytea comes escaped: \x4869 is decoded to the two bytes "Hi". The buffer
        // belongs to libpq and is released with PQfreemem after the copy.
        std::size_t size = 0;
        unsigned char* raw = PQunescapeBytea(
            reinterpret_cast<const unsigned char*>(PQgetvalue(result.get(), r, c)), &size);
        if (!raw) throw SqlError("cannot read a bytea value", false);
        row.emplace_back(std::string(reinterpret_cast<const char*>(raw), size));
        PQfreemem(raw);
      } else {
        row.emplace_back(std::string(PQgetvalue(result.get(), r, c),
                                     static_cast<std::size_t>(PQgetlength(result.get(), r, c))));
      }
    }
  }
  return rows;
}
