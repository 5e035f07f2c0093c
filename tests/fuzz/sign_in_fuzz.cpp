// The saved sign-in file: its ciphertext and the text inside.
#include <cstdint>

#include "client/account/sign_in_crypto.h"
#include "client/account/sign_in_text.h"
#include "client/app/settings.h"
#include "kit/win/encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The settings, key and vector are built on the first input and reused for every later one.
  static const AppSettings settings = DefaultAppSettings();
  static const std::string key = WideToAnsi(settings.signInKey);
  static const std::string iv = WideToAnsi(settings.signInIv);
  const std::wstring text = AnsiToWide(reinterpret_cast<const char*>(data), size);
  std::wstring userid, token;
  ParseSignInText(DecryptText(key, iv, text), userid, token);
  // The raw input also goes straight to the parser, which is thus exercised on text that never
  // passed through decryption.
  ParseSignInText(text, userid, token);
  return 0;
}
