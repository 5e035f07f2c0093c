#pragma once
// The account that lets the product be tried at once.
#include <filesystem>

#include "services/account/account_store.h"

inline constexpr char kDemoAccountFile[] = "demo-account.json";
inline constexpr char kDemoMobile[] = "13800138000";

// When the demo number is not registered yet, registers it with a random password and writes
// mobile, password, userid and its session token to folder/demo-account.json (mode 0600).
// Throws std::runtime_error.
void EnsureDemoAccount(AccountStore& store, const std::filesystem::path& folder);
