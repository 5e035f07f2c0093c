#pragma once
// The cloud identity service: password tokens for the one cloud account.
#include <httplib.h>

#include "services/server_context.h"

inline constexpr char kTokensPath[] = "/v3/auth/tokens";

void RegisterIdentityRoutes(httplib::Server& server, ServerContext& context);
