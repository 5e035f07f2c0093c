#include "client/account/account_records.h"

UserInfo g_userInfo;
ProductInfo g_productInfo;
std::wstring g_autoLoginReply;
bool rememberSignIn = true;
