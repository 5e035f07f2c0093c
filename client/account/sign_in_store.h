#pragma once
// The saved sign-in (g_credentialPath): saved after a sign-in while "remember me" holds, and sent
// to the account service's automatic sign-in at the next start.
#include <functional>
#include <string>

// Encrypts userid and token with the signInKey and signInIv settings and writes them, readable by
// the owner only. 0 when written, non-zero otherwise.
int SaveSignIn(const std::wstring& userid, const std::wstring& token);

// Reads the saved sign-in; when it holds a userid and a token, sends the automatic sign-in
// request and hands its body to reportAutoLogin (the main window's blocking send of its automatic
// sign-in message, the body in the message). A missing file, or one that is no valid
// ciphertext or holds no account, sends nothing and reports nothing. False when the account
// service could not be reached (nothing reported; worth trying again later), true otherwise.
bool LoadSignIn(const std::function<void(const std::wstring& reply)>& reportAutoLogin);

// The automatic sign-in address: apiUrl + "/userid/" + userid + "/token/" + token, the two values
// percent-encoded so that they stay single path segments.
std::wstring AutoLoginRequestUrl(const std::wstring& apiUrl, const std::wstring& userid,
                                 const std::wstring& token);
