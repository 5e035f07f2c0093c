/*
 * Keeps one row per key in the account database, so counts and blocks outlive a process. A sign-in
 * path asks BlockedFor first, then reports the outcome through CountFailure or ClearFailures.
 * Deleting the row is what resets the doubling; an expired window resets just the failure count.
 */
#include "services/account/sign_in_limits.h"

#include <algorithm>

namespace {

// Blocks grow up to 2^kMaxDoublings windows.
constexpr int kMaxDoublings = 6;

}  // namespace

const char* const kSignInLimitsSqlite = R"(
CREATE TABLE sign_in_limits (
  key TEXT PRIMARY KEY,
  failures INTEGER NOT NULL,
  window_start INTEGER NOT NULL,
  blocks INTEGER NOT NULL,
  blocked_until INTEGER NOT NULL);
)";

// PostgreSQL's INTEGER has 32 bits, so the Unix times need BIGINT here, while SQLite's INTEGER
// holds 64.
const char* const kSignInLimitsPostgres = R"(
CREATE TABLE sign_in_limits (
  key TEXT PRIMARY KEY,
  failures INTEGER NOT NULL,
  window_start BIGINT NOT NULL,
  blocks INTEGER NOT NULL,
  blocked_until BIGINT NOT NULL);
)";

std::int64_t BlockedFor(SqlDatabase& db, const std::vector<std::string>& keys, std::int64_t now) {
  // Starting from 0 keeps expired blocks, whose difference is negative, from giving a negative
  // wait.
  std::int64_t wait = 0;
  for (const std::string& key : keys) {
    const SqlResult row = db.Run("SELECT blocked_until FROM sign_in_limits WHERE key = $1", {key});
    if (!row.empty()) wait = std::max(wait, row.Int(0, 0) - now);
  }
  return wait;
}

void CountFailure(SqlDatabase& db, const std::string& key, std::int64_t now, const SignInLimitRule& rule) {
  // The lock must come before the SELECT: two replicas reading the same count would otherwise both
  // write back the same increment.
  SqlTransaction transaction(db);
  // Replicas counting the same key take turns.
  db.HoldLock(static_cast<std::int64_t>(std::hash<std::string>{}("sign-in:" + key)));
  const SqlResult row =
      db.Run("SELECT failures, window_start, blocks FROM sign_in_limits WHERE key = $1", {key});
  std::int64_t failures = row.empty() ? 0 : row.Int(0, 0);
  std::int64_t windowStart = row.empty() ? now : row.Int(0, 1);
  std::int64_t blocks = row.empty() ? 0 : row.Int(0, 2);
  std::int64_t blockedUntil = 0;
  if (now - windowStart >= rule.window.count()) {
    failures = 0;
    windowStart = now;
  }
  if (++failures >= rule.attempts) {
    // With a 60 second window the blocks last 60, 120, 240 and so on up to 60 << 6 = 3840 seconds.
    blockedUntil = now + (rule.window.count() << std::min<std::int64_t>(blocks, kMaxDoublings));
    ++blocks;
    failures = 0;
    windowStart = now;
  }
  // A blocked_until of 0 means this failure started no block, so the stored time stays and a
  // running block isn't cut short.
  db.Run(
      "INSERT INTO sign_in_limits (key, failures, window_start, blocks, blocked_until) "
      "VALUES ($1, $2, $3, $4, $5) ON CONFLICT (key) DO UPDATE SET failures = excluded.failures, "
      "window_start = excluded.window_start, blocks = excluded.blocks, "
      "blocked_until = CASE WHEN excluded.blocked_until = 0 THEN sign_in_limits.blocked_until "
      "ELSE excluded.blocked_until END",
      {key, failures, windowStart, blocks, blockedUntil});
  transaction.Commit();
}

void ClearFailures(SqlDatabase& db, const std::string& key) {
  db.Run("DELETE FROM sign_in_limits WHERE key = $1", {key});
}
