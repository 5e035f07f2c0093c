/*
 * Keeps accounts, sessions and QQ/WeChat identities in SQL and decides the outcome of every
 * sign-in. The methods that check a password read the stored hash under m_lock, do the slow
 * hashing without it, then lock again to write; what may have changed in between is caught by
 * conditions in the SQL or by constraints. A successful sign-in ends in IssueSession, inside a
 * transaction that the calling method commits. An account whose mobile is NULL is waiting for
 * BindPhone and gets no session until it has a number.
 */
#include "services/account/account_store.h"

#include <chrono>
#include <optional>
#include <stdexcept>

#include "services/account/password_hash.h"
#include "services/account/sign_in_limits.h"
#include "services/identity/secrets.h"
#include "services/store/schema_migration.h"

namespace {

// Sessions kept per account; signing in once more forgets the oldest.
constexpr int kSessionsPerAccount = 16;

// UNIQUE on mobile still allows many NULLs, so any number of accounts can wait at once. The same
// statements run on both databases, so table and column names here must match those of the
// PostgreSQL steps.
const char* const kSqliteSteps[] = {R"(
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
)", kSignInLimitsSqlite};

// rowid stands in for SQLite's own: the order sessions were issued in.
const char* const kPostgresSteps[] = {R"(
CREATE TABLE accounts (
  userid TEXT PRIMARY KEY,
  mobile TEXT UNIQUE,
  nickname TEXT NOT NULL DEFAULT '',
  password_salt BYTEA,
  password_hash BYTEA,
  password_iterations INTEGER,
  created_at BIGINT NOT NULL);
CREATE TABLE sessions (
  rowid BIGINT GENERATED ALWAYS AS IDENTITY,
  token_digest BYTEA PRIMARY KEY,
  userid TEXT NOT NULL REFERENCES accounts(userid) ON DELETE CASCADE,
  issued_at BIGINT NOT NULL);
CREATE INDEX sessions_by_user ON sessions(userid);
CREATE TABLE third_identities (
  provider TEXT NOT NULL,
  openid TEXT NOT NULL,
  password_salt BYTEA NOT NULL,
  password_hash BYTEA NOT NULL,
  password_iterations INTEGER NOT NULL,
  userid TEXT NOT NULL REFERENCES accounts(userid) ON DELETE CASCADE,
  PRIMARY KEY (provider, openid));
)", kSignInLimitsPostgres};

// Whole seconds of wall-clock time, so that stored values stay comparable after a restart and
// between replicas.
std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Profile and token stay empty; for kNeedsBinding the caller adds the profile itself.
SignInResult Failure(AccountError error) {
  SignInResult result;
  result.error = error;
  return result;
}

// Reads row 0, so the caller must check for an empty result first. The three columns must be
// selected in the order salt, digest, iterations; the queries here put userid in column 0 and pass
// 1.
PasswordHash StoredHash(const SqlResult& rows, std::size_t firstColumn) {
  return PasswordHash{rows.Text(0, firstColumn), rows.Text(0, firstColumn + 1),
                      static_cast<int>(rows.Int(0, firstColumn + 2))};
}

// Salts and digests are raw bytes, so they are bound as SqlBytes and not as text.
SqlValue Bytes(const std::string& bytes) { return SqlBytes{bytes}; }

// Register passes both pointers. ThirdSignIn passes null for both, which stores the NULL mobile
// that marks a waiting account; its password lives in third_identities instead.
void InsertAccount(SqlDatabase& db, const std::string& userid, const std::string* mobile,
                   const std::string& nickname, const PasswordHash* hash) {
  db.Run(
      "INSERT INTO accounts (userid, mobile, nickname, password_salt, "
      "password_hash, password_iterations, created_at) "
      "VALUES ($1, $2, $3, $4, $5, $6, $7)",
      {userid, mobile ? SqlValue(*mobile) : SqlValue(nullptr), nickname,
       hash ? Bytes(hash->salt) : SqlValue(nullptr), hash ? Bytes(hash->digest) : SqlValue(nullptr),
       hash ? SqlValue(std::int64_t{hash->iterations}) : SqlValue(nullptr), Now()});
}

}  // namespace

AccountStore::AccountStore(std::unique_ptr<SqlDatabase> db) : m_db(std::move(db)) {
  MigrateSchema(*m_db, "accounts", {kSqliteSteps, kPostgresSteps});
}

SignInResult AccountStore::IssueSession(const std::string& userid) {
  SignInResult result;
  // The clear token exists only in this result; the table gets its digest, so a lost token cannot
  // be read back.
  result.token = RandomHex(32);
  std::string digest = Sha256(result.token);
  m_db->Run("INSERT INTO sessions (token_digest, userid, issued_at) VALUES ($1, $2, $3)",
            {Bytes(digest), userid, Now()});
  // Runs after the insert so that the new session counts among the 16 kept: with 16 already there,
  // the 17th pushes out the one with the lowest rowid. Ordering by rowid rather than issued_at
  // also separates sessions issued within the same second.
  m_db->Run(
      "DELETE FROM sessions WHERE userid = $1 AND rowid NOT IN "
      "(SELECT rowid FROM sessions WHERE userid = $1 ORDER BY rowid DESC LIMIT $2)",
      {userid, std::int64_t{kSessionsPerAccount}});
  result.profile = ProfileOf(userid);
  return result;
}

AccountProfile AccountStore::ProfileOf(const std::string& userid) {
  SqlResult row = m_db->Run("SELECT mobile, nickname FROM accounts WHERE userid = $1", {userid});
  AccountProfile profile;
  profile.userid = userid;
  if (!row.empty()) {
    profile.mobile = row.Text(0, 0);
    profile.nickname = row.Text(0, 1);
  }
  return profile;
}

SignInResult AccountStore::Register(const std::string& mobile, const std::string& password,
                                    const std::string& nickname) {
  // Hashing is slow on purpose, so it is done before the lock and does not hold up other requests.
  PasswordHash hash = HashPassword(password);
  std::lock_guard lock(m_lock);
  // Declared after the lock, so it is destroyed first and the transaction has ended before another
  // thread can use the connection.
  SqlTransaction transaction(*m_db);
  // Gives the 32 hexadecimal digits that IsValidUserid expects.
  std::string userid = RandomHex(16);
  try {
    InsertAccount(*m_db, userid, &mobile, nickname, &hash);
  } catch (const SqlError& error) {
    // The UNIQUE constraint decides whether the number is free. A query beforehand would leave a
    // gap in which another replica could register it.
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
    SqlResult row = m_db->Run(
        "SELECT userid, password_salt, password_hash, password_iterations "
        "FROM accounts WHERE mobile = $1",
        {mobile});
    // For an unknown number userid stays empty, and that marks the case below.
    if (!row.empty()) {
      userid = row.Text(0, 0);
      stored = StoredHash(row, 1);
    }
  }
  // An unknown number costs the same work as a known one, so the answer's time tells nothing.
  static const PasswordHash kNobody = HashPassword("no account has this password");
  // VerifyPassword stands first so that it runs in both cases. The second test is still needed:
  // without it, the phrase hashed into kNobody would pass for an unknown number.
  if (!VerifyPassword(password, userid.empty() ? kNobody : stored) || userid.empty())
    return Failure(AccountError::kWrongCredentials);
  std::lock_guard lock(m_lock);
  SqlTransaction transaction(*m_db);
  SignInResult result = IssueSession(userid);
  transaction.Commit();
  return result;
}

SignInResult AccountStore::RenewSession(const std::string& userid, const std::string& token) {
  if (userid.empty() || token.empty()) return Failure(AccountError::kWrongCredentials);
  std::lock_guard lock(m_lock);
  SqlTransaction transaction(*m_db);
  std::string digest = Sha256(token);
  // Deleting the row is the check itself: it must match both digest and account, and of two
  // requests with the same token only one finds it. The new session is committed together with the
  // deletion, so a failure in between does not cost the user the old token.
  if (m_db->Run("DELETE FROM sessions WHERE token_digest = $1 AND userid = $2",
                {Bytes(digest), userid})
          .changed != 1) {
    return Failure(AccountError::kWrongCredentials);
  }
  SignInResult result = IssueSession(userid);
  transaction.Commit();
  return result;
}

SignInResult AccountStore::ThirdSignIn(const std::string& provider, const std::string& openid,
                                       const std::string& password, const std::string& nickname) {
  std::optional<std::pair<std::string, PasswordHash>> known;
  {
    std::lock_guard lock(m_lock);
    SqlResult row = m_db->Run(
        "SELECT userid, password_salt, password_hash, password_iterations "
        "FROM third_identities WHERE provider = $1 AND openid = $2",
        {provider, openid});
    // Remembers the account and the identity's own password hash, not the hash in accounts.
    if (!row.empty()) known.emplace(row.Text(0, 0), StoredHash(row, 1));
  }
  if (known) {
    if (!VerifyPassword(password, known->second)) return Failure(AccountError::kWrongCredentials);
    std::lock_guard lock(m_lock);
    AccountProfile profile = ProfileOf(known->first);
    // The password was right, but there is still no number: the waiting account's id is handed out
    // again so that an interrupted binding can go on.
    if (profile.mobile.empty()) {
      SignInResult result = Failure(AccountError::kNeedsBinding);
      result.profile = profile;
      return result;
    }
    SqlTransaction transaction(*m_db);
    SignInResult result = IssueSession(known->first);
    transaction.Commit();
    return result;
  }
  PasswordHash hash = HashPassword(password);
  std::lock_guard lock(m_lock);
  SqlTransaction transaction(*m_db);
  // The id of a waiting account is all that the bind page gets, so it must not be guessable.
  std::string userid = RandomHex(16);
  // The account goes in first because the identity's userid refers to it.
  InsertAccount(*m_db, userid, nullptr, nickname, nullptr);
  try {
    m_db->Run(
        "INSERT INTO third_identities (provider, openid, password_salt, "
        "password_hash, password_iterations, userid) VALUES ($1, $2, $3, $4, $5, $6)",
        {provider, openid, Bytes(hash.salt), Bytes(hash.digest), std::int64_t{hash.iterations},
         userid});
  } catch (const SqlError& error) {
    // Two first uses of one identity can both find nothing above; the primary key lets one in. The
    // loser's account row is not committed, and its next try finds the identity known.
    if (error.IsConstraintError()) return Failure(AccountError::kConflict);
    throw;
  }
  transaction.Commit();
  SignInResult result = Failure(AccountError::kNeedsBinding);
  // The page returns this userid to BindPhone; the token stays empty.
  result.profile = AccountProfile{userid, "", nickname};
  return result;
}

SignInResult AccountStore::BindPhone(const std::string& pendingUserid, const std::string& mobile,
                                     const std::string& password) {
  std::optional<std::pair<std::string, PasswordHash>> owner;
  {
    std::lock_guard lock(m_lock);
    // Refuses early, before any hashing, when the account is unknown or already has a number. The
    // writes below test this again, as the lock is released in between.
    if (m_db->Run("SELECT 1 FROM accounts WHERE userid = $1 AND mobile IS NULL", {pendingUserid})
            .empty()) {
      return Failure(AccountError::kBindExpired);
    }
    SqlResult row = m_db->Run(
        "SELECT userid, password_salt, password_hash, password_iterations "
        "FROM accounts WHERE mobile = $1",
        {mobile});
    if (!row.empty()) owner.emplace(row.Text(0, 0), StoredHash(row, 1));
  }
  // The number is registered: its owner's password must match, and the waiting account is merged
  // into the owner's, whose nickname stays.
  if (owner) {
    if (!VerifyPassword(password, owner->second)) return Failure(AccountError::kWrongCredentials);
    std::lock_guard lock(m_lock);
    SqlTransaction transaction(*m_db);
    // Must come before the DELETE: identities still pointing to the waiting account would fall
    // under its ON DELETE CASCADE.
    m_db->Run(
        "UPDATE third_identities SET userid = $1 WHERE userid = $2 AND EXISTS "
        "(SELECT 1 FROM accounts WHERE userid = $2 AND mobile IS NULL)",
        {owner->first, pendingUserid});
    // No row deleted means that another request finished the binding first, so nothing is
    // committed.
    if (m_db->Run("DELETE FROM accounts WHERE userid = $1 AND mobile IS NULL", {pendingUserid})
            .changed != 1) {
      return Failure(AccountError::kBindExpired);
    }
    SignInResult result = IssueSession(owner->first);
    transaction.Commit();
    return result;
  }
  // The number is new: this password becomes the account's own for mobile sign-in, while the
  // QQ/WeChat identity keeps the one it was created with.
  PasswordHash hash = HashPassword(password);
  std::lock_guard lock(m_lock);
  SqlTransaction transaction(*m_db);
  int changed = 0;
  try {
    changed = m_db->Run(
                      "UPDATE accounts SET mobile = $1, password_salt = $2, password_hash = $3, "
                      "password_iterations = $4 WHERE userid = $5 AND mobile IS NULL",
                      {mobile, Bytes(hash.salt), Bytes(hash.digest),
                       std::int64_t{hash.iterations}, pendingUserid})
                  .changed;
  } catch (const SqlError& error) {
    // The number was registered after the lookup above. A new try finds its owner and takes the
    // merging path.
    if (error.IsConstraintError()) return Failure(AccountError::kConflict);
    throw;
  }
  // The number was free, but the account no longer waits for one.
  if (changed != 1) return Failure(AccountError::kBindExpired);
  SignInResult result = IssueSession(pendingUserid);
  transaction.Commit();
  return result;
}

// Waiting accounts have no number and are not found.
bool AccountStore::IsRegistered(const std::string& mobile) {
  std::lock_guard lock(m_lock);
  return !m_db->Run("SELECT 1 FROM accounts WHERE mobile = $1", {mobile}).empty();
}

std::int64_t AccountStore::BlockedFor(const std::vector<std::string>& keys) {
  std::lock_guard lock(m_lock);
  // The leading :: selects the free function of sign_in_limits.h; the bare name would find this
  // member. These three methods take m_lock themselves, so they must not be called while it is
  // held.
  return ::BlockedFor(*m_db, keys, Now());
}

void AccountStore::CountFailure(const std::string& key, const SignInLimitRule& rule) {
  std::lock_guard lock(m_lock);
  ::CountFailure(*m_db, key, Now(), rule);
}

void AccountStore::ClearFailures(const std::string& key) {
  std::lock_guard lock(m_lock);
  ::ClearFailures(*m_db, key);
}
