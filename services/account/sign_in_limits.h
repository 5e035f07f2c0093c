#pragma once
// Failed sign-ins (and registrations) counted in the account database, so every replica sees the
// same counts: past the limit within a window the key is blocked, for a window at first and
// twice as long each time it is blocked again, and a blocked key gets no password checked.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "services/store/sql_database.h"

struct SignInLimitRule {
  int attempts = 5;                  // failures allowed within one window
  std::chrono::seconds window{60};  // also the first block; each later one is twice the last
};

// The schema steps of the table (one each for SQLite and PostgreSQL).
extern const char* const kSignInLimitsSqlite;
extern const char* const kSignInLimitsPostgres;

// Seconds until the last of keys is no longer blocked; 0 when none is. now in Unix seconds.
std::int64_t BlockedFor(SqlDatabase& db, const std::vector<std::string>& keys, std::int64_t now);
// Counts one failure (or registration) of key, blocking it when that passes the rule.
void CountFailure(SqlDatabase& db, const std::string& key, std::int64_t now, const SignInLimitRule& rule);
// Forgets key's failures and blocks (a successful sign-in of the account).
void ClearFailures(SqlDatabase& db, const std::string& key);
