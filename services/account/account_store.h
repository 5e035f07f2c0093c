#pragma once
// Accounts, their session tokens and their QQ/WeChat identities in one database (a SQLite file,
// or PostgreSQL shared by replicas). Passwords are kept as salted slow hashes and tokens as
// SHA-256 digests, never in clear.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "services/account/sign_in_limits.h"
#include "services/store/sql_database.h"

struct AccountProfile {
  std::string userid;
  std::string mobile;  // empty while a QQ/WeChat account waits for its number
  std::string nickname;
};

enum class AccountError {
  kNone,
  kWrongCredentials,  // unknown account, wrong password or wrong token
  kMobileTaken,
  kBindExpired,   // the account to bind is unknown or has its number already
  kNeedsBinding,  // a QQ/WeChat identity whose account has no number yet: see profile.userid
  kConflict,      // a concurrent change won; trying again helps
};

// The outcome of a sign-in: on kNone a profile and a new session token.
struct SignInResult {
  AccountError error = AccountError::kNone;
  AccountProfile profile;
  std::string token;
};

class AccountStore {
 public:
  // Creates the tables when missing and brings them up to date. Throws std::runtime_error.
  explicit AccountStore(std::unique_ptr<SqlDatabase> db);

  SignInResult Register(const std::string& mobile, const std::string& password,
                        const std::string& nickname);
  SignInResult SignIn(const std::string& mobile, const std::string& password);
  // Checks the session token and replaces it with a new one.
  SignInResult RenewSession(const std::string& userid, const std::string& token);
  // provider is "qq" or "wechat". The first use of an identity creates it with password and an
  // account without number (kNeedsBinding); later uses must give the same password.
  SignInResult ThirdSignIn(const std::string& provider, const std::string& openid,
                           const std::string& password, const std::string& nickname);
  // Gives the waiting account of pendingUserid a number: a new number becomes its own, a
  // registered one (with that account's password) takes over its QQ/WeChat identities.
  SignInResult BindPhone(const std::string& pendingUserid, const std::string& mobile,
                         const std::string& password);
  bool IsRegistered(const std::string& mobile);
  // The failure counts of sign_in_limits.h, in this store's database.
  std::int64_t BlockedFor(const std::vector<std::string>& keys);
  void CountFailure(const std::string& key, const SignInLimitRule& rule);
  void ClearFailures(const std::string& key);

 private:
  SignInResult IssueSession(const std::string& userid);  // caller holds m_lock
  AccountProfile ProfileOf(const std::string& userid);   // caller holds m_lock

  std::mutex m_lock;  // one connection: statements and transactions must not interleave
  std::unique_ptr<SqlDatabase> m_db;
};
