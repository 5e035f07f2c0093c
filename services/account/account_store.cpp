#include "services/account/account_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "services/account/password_hash.h"
#include "services/account/wal_check.h"
#include "services/secrets.h"

namespace {

// Sessions kept per account; signing in once more forgets the oldest.
constexpr int kSessionsPerAccount = 16;

constexpr char kSchema[] = R"(
PRAGMA journal_mode = WAL;
PRAGMA foreign_keys = ON;
CREATE TABLE IF NOT EXISTS accounts (
  userid TEXT PRIMARY KEY,
  mobile TEXT UNIQUE,
  nickname TEXT NOT NULL DEFAULT '',
  password_salt BLOB,
  password_hash BLOB,
  password_iterations INTEGER,
  created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS sessions (
  token_digest BLOB PRIMARY KEY,
  userid TEXT NOT NULL REFERENCES accounts(userid) ON DELETE CASCADE,
  issued_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS sessions_by_user ON sessions(userid);
CREATE TABLE IF NOT EXISTS third_identities (
  provider TEXT NOT NULL,
  openid TEXT NOT NULL,
  password_salt BLOB NOT NULL,
  password_hash BLOB NOT NULL,
  password_iterations INTEGER NOT NULL,
  userid TEXT NOT NULL REFERENCES accounts(userid) ON DELETE CASCADE,
  PRIMARY KEY (provider, openid));
)";

// SQLite creates the file with the process's umask; accounts are for the owner's eyes only.
const std::filesystem::path& PrivateFile(const std::filesystem::path& file) {
  int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0 || fchmod(fd, 0600) != 0) {
    std::string message = "cannot create " + file.string() + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    throw std::runtime_error(message);
  }
  close(fd);
  return file;
}

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

SignInResult Failure(AccountError error) {
  SignInResult result;
  result.error = error;
  return result;
}

PasswordHash StoredHash(const SqliteStatement& row, int firstColumn) {
  return PasswordHash{row.Blob(firstColumn), row.Blob(firstColumn + 1),
                      static_cast<int>(row.Int(firstColumn + 2))};
}

void InsertAccount(SqliteDb& db, const std::string& userid, const std::string* mobile,
                   const std::string& nickname, const PasswordHash* hash) {
  SqliteStatement insert(db,
                         "INSERT INTO accounts (userid, mobile, nickname, password_salt, "
                         "password_hash, password_iterations, created_at) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?)");
  insert.Bind(1, userid).Bind(3, nickname).Bind(7, Now());
  if (mobile) {
    insert.Bind(2, *mobile);
  } else {
    insert.BindNull(2);
  }
  if (hash) {
    insert.BindBlob(4, hash->salt)
        .BindBlob(5, hash->digest)
        .Bind(6, std::int64_t{hash->iterations});
  } else {
    insert.BindNull(4).BindNull(5).BindNull(6);
  }
  insert.Run();
}

}  // namespace

AccountStore::AccountStore(const std::filesystem::path& file)
    : m_db((CheckWriteAheadLog(file), PrivateFile(file))) {
  bool intact = false;
  try {
    SqliteStatement check(m_db, "PRAGMA quick_check");
    intact = check.Step() && check.Text(0) == "ok";
  } catch (const SqliteError&) {
    // not a database at all: reported below like any damage
  }
  if (!intact) {
    throw std::runtime_error("the account database " + file.string() + " is damaged");
  }
  m_db.Execute(kSchema);
}

SignInResult AccountStore::IssueSession(const std::string& userid) {
  SignInResult result;
  result.token = RandomHex(32);
  SqliteStatement(m_db, "INSERT INTO sessions (token_digest, userid, issued_at) VALUES (?, ?, ?)")
      .BindBlob(1, Sha256(result.token))
      .Bind(2, userid)
      .Bind(3, Now())
      .Run();
  SqliteStatement(m_db,
                  "DELETE FROM sessions WHERE userid = ?1 AND rowid NOT IN "
                  "(SELECT rowid FROM sessions WHERE userid = ?1 ORDER BY rowid DESC LIMIT ?2)")
      .Bind(1, userid)
      .Bind(2, std::int64_t{kSessionsPerAccount})
      .Run();
  result.profile = ProfileOf(userid);
  return result;
}

AccountProfile AccountStore::ProfileOf(const std::string& userid) {
  SqliteStatement select(m_db, "SELECT mobile, nickname FROM accounts WHERE userid = ?");
  select.Bind(1, userid);
  AccountProfile profile;
  profile.userid = userid;
  if (select.Step()) {
    profile.mobile = select.Text(0);
    profile.nickname = select.Text(1);
  }
  return profile;
}

SignInResult AccountStore::Register(const std::string& mobile, const std::string& password,
                                    const std::string& nickname) {
  PasswordHash hash = HashPassword(password);
  std::lock_guard lock(m_lock);
  SqliteTransaction transaction(m_db);
  std::string userid = RandomHex(16);
  try {
    InsertAccount(m_db, userid, &mobile, nickname, &hash);
  } catch (const SqliteError& error) {
    if (error.IsConstraintError()) return Failure(AccountError::kMobileTaken);
    throw;
  }
  SignInResult result = IssueSession(userid);
  transaction.Commit();
  return result;
}

SignInResult AccountStore::SignIn(const std::string& mobile, const std::string& password) {
  std::string userid;
  PasswordHash stored;
  {
    std::lock_guard lock(m_lock);
    SqliteStatement select(m_db,
                           "SELECT userid, password_salt, password_hash, password_iterations "
                           "FROM accounts WHERE mobile = ?");
    select.Bind(1, mobile);
    if (!select.Step()) return Failure(AccountError::kWrongCredentials);
    userid = select.Text(0);
    stored = StoredHash(select, 1);
  }
  if (!VerifyPassword(password, stored)) return Failure(AccountError::kWrongCredentials);
  std::lock_guard lock(m_lock);
  SqliteTransaction transaction(m_db);
  SignInResult result = IssueSession(userid);
  transaction.Commit();
  return result;
}

SignInResult AccountStore::RenewSession(const std::string& userid, const std::string& token) {
  if (userid.empty() || token.empty()) return Failure(AccountError::kWrongCredentials);
  std::lock_guard lock(m_lock);
  SqliteTransaction transaction(m_db);
  SqliteStatement(m_db, "DELETE FROM sessions WHERE token_digest = ? AND userid = ?")
      .BindBlob(1, Sha256(token))
      .Bind(2, userid)
      .Run();
  if (m_db.Changes() != 1) return Failure(AccountError::kWrongCredentials);
  SignInResult result = IssueSession(userid);
  transaction.Commit();
  return result;
}

SignInResult AccountStore::ThirdSignIn(const std::string& provider, const std::string& openid,
                                       const std::string& password, const std::string& nickname) {
  std::optional<std::pair<std::string, PasswordHash>> known;
  {
    std::lock_guard lock(m_lock);
    SqliteStatement select(m_db,
                           "SELECT userid, password_salt, password_hash, password_iterations "
                           "FROM third_identities WHERE provider = ? AND openid = ?");
    select.Bind(1, provider).Bind(2, openid);
    if (select.Step()) known.emplace(select.Text(0), StoredHash(select, 1));
  }
  if (known) {
    if (!VerifyPassword(password, known->second)) return Failure(AccountError::kWrongCredentials);
    std::lock_guard lock(m_lock);
    AccountProfile profile = ProfileOf(known->first);
    if (profile.mobile.empty()) {
      SignInResult result = Failure(AccountError::kNeedsBinding);
      result.profile = profile;
      return result;
    }
    SqliteTransaction transaction(m_db);
    SignInResult result = IssueSession(known->first);
    transaction.Commit();
    return result;
  }
  PasswordHash hash = HashPassword(password);
  std::lock_guard lock(m_lock);
  SqliteTransaction transaction(m_db);
  // The id of a waiting account is all that the bind page gets, so it must not be guessable.
  std::string userid = RandomHex(16);
  InsertAccount(m_db, userid, nullptr, nickname, nullptr);
  try {
    SqliteStatement(m_db,
                    "INSERT INTO third_identities (provider, openid, password_salt, "
                    "password_hash, password_iterations, userid) VALUES (?, ?, ?, ?, ?, ?)")
        .Bind(1, provider)
        .Bind(2, openid)
        .BindBlob(3, hash.salt)
        .BindBlob(4, hash.digest)
        .Bind(5, std::int64_t{hash.iterations})
        .Bind(6, userid)
        .Run();
  } catch (const SqliteError& error) {
    if (error.IsConstraintError()) return Failure(AccountError::kConflict);
    throw;
  }
  transaction.Commit();
  SignInResult result = Failure(AccountError::kNeedsBinding);
  result.profile = AccountProfile{userid, "", nickname};
  return result;
}

SignInResult AccountStore::BindPhone(const std::string& pendingUserid, const std::string& mobile,
                                     const std::string& password) {
  std::optional<std::pair<std::string, PasswordHash>> owner;
  {
    std::lock_guard lock(m_lock);
    SqliteStatement pending(m_db, "SELECT 1 FROM accounts WHERE userid = ? AND mobile IS NULL");
    pending.Bind(1, pendingUserid);
    if (!pending.Step()) return Failure(AccountError::kBindExpired);
    SqliteStatement select(m_db,
                           "SELECT userid, password_salt, password_hash, password_iterations "
                           "FROM accounts WHERE mobile = ?");
    select.Bind(1, mobile);
    if (select.Step()) owner.emplace(select.Text(0), StoredHash(select, 1));
  }
  if (owner) {
    if (!VerifyPassword(password, owner->second)) return Failure(AccountError::kWrongCredentials);
    std::lock_guard lock(m_lock);
    SqliteTransaction transaction(m_db);
    SqliteStatement(m_db,
                    "UPDATE third_identities SET userid = ?1 WHERE userid = ?2 AND EXISTS "
                    "(SELECT 1 FROM accounts WHERE userid = ?2 AND mobile IS NULL)")
        .Bind(1, owner->first)
        .Bind(2, pendingUserid)
        .Run();
    SqliteStatement(m_db, "DELETE FROM accounts WHERE userid = ? AND mobile IS NULL")
        .Bind(1, pendingUserid)
        .Run();
    if (m_db.Changes() != 1) return Failure(AccountError::kBindExpired);
    SignInResult result = IssueSession(owner->first);
    transaction.Commit();
    return result;
  }
  PasswordHash hash = HashPassword(password);
  std::lock_guard lock(m_lock);
  SqliteTransaction transaction(m_db);
  try {
    SqliteStatement(m_db,
                    "UPDATE accounts SET mobile = ?, password_salt = ?, password_hash = ?, "
                    "password_iterations = ? WHERE userid = ? AND mobile IS NULL")
        .Bind(1, mobile)
        .BindBlob(2, hash.salt)
        .BindBlob(3, hash.digest)
        .Bind(4, std::int64_t{hash.iterations})
        .Bind(5, pendingUserid)
        .Run();
  } catch (const SqliteError& error) {
    if (error.IsConstraintError()) return Failure(AccountError::kConflict);
    throw;
  }
  if (m_db.Changes() != 1) return Failure(AccountError::kBindExpired);
  SignInResult result = IssueSession(pendingUserid);
  transaction.Commit();
  return result;
}

bool AccountStore::IsRegistered(const std::string& mobile) {
  std::lock_guard lock(m_lock);
  SqliteStatement select(m_db, "SELECT 1 FROM accounts WHERE mobile = ?");
  select.Bind(1, mobile);
  return select.Step();
}
