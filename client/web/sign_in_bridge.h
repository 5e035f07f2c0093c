#pragma once
// The script function the sign-in pages call, wkaction(category, action[, value]): the one table
// of its queries and actions. The page's script and the check of what it hands back are made from
// it (kit/web/script_bridge.h); the main window performs the actions.
#include <optional>
#include <string>

#include "client/account/sign_in_flow.h"
#include "kit/web/script_bridge.h"

// "app" answers the product name, version and channel of this run.
BridgeTable SignInBridgeTable();
// The action a forwarded call names (every call the table forwards names one).
std::optional<SignInAction> SignInActionOf(const ScriptCall& call);
