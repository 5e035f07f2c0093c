#pragma once
// The sign-in web windows the main window has open, one of each kind at most (null when none), so
// that the script bridge and the close messages can close them.
#include <string>

#include "client/web/sign_in_web_windows.h"

extern CRegisterLoginWnd* g_loginWnd;
extern CQQLoginWnd* g_qqLoginWnd;
extern CWeChatLoginWnd* g_weChatLoginWnd;
extern CBindCellPhoneWnd* g_bindPhoneWnd;
