/*
 * Pins the exact text of a saved sign-in and the encryption around it, so that files already
 * written stay readable. Text and ciphertext are compared with fixed strings as well as
 * round-tripped. The parser reports failure by a non-zero result, the two crypto functions by
 * empty text.
 */
#include <gtest/gtest.h>

#include "client/account/sign_in_crypto.h"
#include "client/account/sign_in_text.h"

namespace {

// Taken as raw characters: 32 of them make the 256-bit key, and the vector's 16 fill one AES
// block.
const std::string kKey = "7e41c9b05f3ad8e2b6c07a94e15fd3b8";
const std::string kIv = "Qm7#tVw2!Ke9$rZa";

}  // namespace

TEST(SignInText, ExactSavedForm) {
  EXPECT_EQ(BuildSignInText(L"42", L"tok"), L"{\"sp\":\"1.0\",\"token\":\"tok\",\"userid\":\"42\"}\n");
  EXPECT_EQ(BuildSignInText(L"a\"b\\c", L"\b\f\n\r\t\x01\x1f/中"),
            L"{\"sp\":\"1.0\",\"token\":\"\\b\\f\\n\\r\\t\\u0001\\u001F/中\","
            L"\"userid\":\"a\\\"b\\\\c\"}\n");
}

TEST(SignInText, RoundTripAndRejections) {
  std::wstring userid;
  std::wstring token;
  const std::wstring odd = L"to\"k\\en\n\x1b中文";
  ASSERT_EQ(ParseSignInText(BuildSignInText(L"用户1", odd), userid, token), 0);
  EXPECT_EQ(userid, L"用户1");
  EXPECT_EQ(token, odd);

  // The version is compared as text, so 1.00 is not 1.0, and even a space before the brace is
  // refused.
  const wchar_t* rejected[] = {
      L"{\"sp\":\"1.00\",\"token\":\"t\",\"userid\":\"u\"}",
      L"{\"token\":\"t\",\"userid\":\"u\"}",
      L" {\"sp\":\"1.0\",\"token\":\"t\",\"userid\":\"u\"}",
      L"{\"sp\":\"1.0\",",
      L"",
  };
  for (const wchar_t* text : rejected) EXPECT_NE(ParseSignInText(text, userid, token), 0) << text;

  ASSERT_EQ(ParseSignInText(L"{\"sp\":\"1.0\",\"token\":\"t\",\"userid\":42}", userid, token), 0);
  EXPECT_EQ(userid, L"");
  EXPECT_EQ(token, L"t");
}

TEST(SignInCrypto, MatchesTheFileFormat) {
  // AES-256-CBC with the key and vector bytes used directly, PKCS #7, Base64 on one line.
  const std::wstring sealed = L"B0lvnT7XBDcEGeeen7pHj221m+iBEJl/X+NsNTiXsOuLfKLw0girX+rYZmxKLBPw";
  // These 41 bytes are padded to three blocks, 48 bytes, which make 64 Base64 characters.
  const std::wstring plain = L"{\"sp\":\"1.0\",\"token\":\"tok\",\"userid\":\"42\"}\n";
  EXPECT_EQ(EncryptText(kKey, kIv, plain), sealed);
  EXPECT_EQ(DecryptText(kKey, kIv, sealed), plain);
  // Characters outside the alphabet are skipped.
  EXPECT_EQ(DecryptText(kKey, kIv, L"B0lvnT7XBDcEGeeen7pHj221m+iBEJl/\r\nX+NsNTiXsOuLfKLw 0girX+rYZmxKLBPw\n"),
            plain);
}

TEST(SignInCrypto, BadCiphertextsDecryptToNothing) {
  const std::wstring sealed = EncryptText(kKey, kIv, L"x");
  ASSERT_EQ(sealed.size(), 24u);
  const std::wstring cases[] = {
      L"",
      L"!!!!",
      L"AAAAAAAAAAAAAAAAAAAA",  // 15 bytes: not whole blocks
      L"AAAAAAAAAAAAAAAAAAAAAA==",  // one block of zeros: its padding is wrong
  };
  for (const auto& c : cases) EXPECT_EQ(DecryptText(kKey, kIv, c), L"") << c;
  // Under a wrong key the padding can look valid by chance, so the test does not insist on empty
  // text.
  EXPECT_NE(DecryptText("0123456789abcdef0123456789abcdeX", kIv, sealed), L"x");
  EXPECT_EQ(DecryptText("short", kIv, sealed), L"");
  EXPECT_EQ(DecryptText(kKey, "short", sealed), L"");
  EXPECT_EQ(EncryptText("short", kIv, L"x"), L"");
}

TEST(SignInCrypto, PlaintextIsCutAtItsFirstNul) {
  // The explicit length keeps the NUL and what follows; from the bare literal the string would end
  // at "ab".
  const std::wstring sealed = EncryptText(kKey, kIv, std::wstring(L"ab\0cd", 5));
  EXPECT_EQ(DecryptText(kKey, kIv, sealed), L"ab");
}
