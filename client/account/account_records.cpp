/*
 * Defines the two shared records; their strings start empty, signedIn false.
 */
#include "client/account/account_records.h"

UserInfo g_userInfo;
ProductInfo g_productInfo;
