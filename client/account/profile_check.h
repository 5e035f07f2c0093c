#pragma once
// Whether the values of a profile may be used: they come from a web page or the account service
// and go into host names, request addresses, the title bar and the saved sign-in.
#include "client/account/account_records.h"

// The user id 1 to 64 letters, digits, "_" or "-"; the cloud region a region name; the names
// (nickname, mobile, cloud user and domain) at most 64 characters without control characters, the
// cloud ones not empty; the avatar empty or an http or https address.
bool IsUsableProfile(const UserInfo& user);
