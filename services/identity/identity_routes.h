#pragma once
// The cloud identity service: password tokens for the one cloud account.
#include <httplib.h>

#include "services/identity/cloud_account.h"
#include "services/identity/token_store.h"

inline constexpr char kTokensPath[] = "/v3/auth/tokens";

// account and tokens must outlive the server.
void RegisterIdentityRoutes(httplib::Server& server, const CloudAccount& account,
                            TokenStore& tokens);
