/*
 * Carries the sign-in between runs: SaveSignIn builds the text, encrypts it and writes it;
 * LoadSignIn undoes this in reverse and sends the account found to the service. Both take key and
 * vector from the settings, so changing either makes an earlier file unreadable.
 */
#include "client/account/sign_in_store.h"

#include <filesystem>
#include <system_error>

#include "client/account/account_records.h"
#include "client/account/path_segment.h"
#include "client/account/sign_in_crypto.h"
#include "client/account/sign_in_text.h"
#include "client/account/text_file.h"
#include "client/app/app_globals.h"
#include "client/app/settings.h"
#include "client/net/http.h"
#include "kit/win/encoding.h"

int SaveSignIn(const std::wstring& userid, const std::wstring& token) {
  const std::wstring plain = BuildSignInText(userid, token);
  const AppSettings& settings = GetAppSettings();
  const std::wstring sealed =
      EncryptText(WideToAnsi(settings.signInKey), WideToAnsi(settings.signInIv), plain);
  // Padded ciphertext is never empty, so empty means encryption failed; returning here leaves any
  // earlier file as it was.
  if (sealed.empty()) return 1;
  return WriteTextFile(WideToAnsi(sealed), g_credentialPath) ? 0 : 1;
}

bool LoadSignIn(const std::function<void(const std::wstring& reply)>& reportAutoLogin) {
  std::error_code ec;
  if (!std::filesystem::exists(WideToAnsi(g_credentialPath), ec)) return true;
  const AppSettings& settings = GetAppSettings();
  const std::wstring plain = DecryptText(WideToAnsi(settings.signInKey),
                                         WideToAnsi(settings.signInIv),
                                         ReadTextFile(g_credentialPath));
  std::wstring userid;
  std::wstring token;
  // A file that can't be decrypted gives an empty plain, which fails the "sp" check and ends here
  // too. The result is true because trying again would not help.
  if (ParseSignInText(plain, userid, token) != 0 || userid.empty() || token.empty()) return true;
  const HttpTextResult reply =
      HttpGetServiceText([&] { return AutoLoginRequestUrl(AutoLoginApiUrl(), userid, token); });
  // Only these outcomes are worth a retry; any other reply is reported, even with an empty body.
  if (CouldNotConnect(reply.code) || reply.code == CURLE_OPERATION_TIMEDOUT) return false;
  reportAutoLogin(reply.text);
  return true;
}

std::wstring AutoLoginRequestUrl(const std::wstring& apiUrl, const std::wstring& userid,
                                 const std::wstring& token) {
  // Userid "u1" and token "a/b" give "/userid/u1/token/a%2Fb".
  return apiUrl + L"/userid/" + EncodePathSegment(userid) + L"/token/" + EncodePathSegment(token);
}
