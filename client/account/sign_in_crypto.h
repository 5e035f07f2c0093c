#pragma once
// Encryption of the saved sign-in: AES in CBC mode with PKCS #7 padding (the key's length gives the
// key size), Base64 on one line. Texts are converted with the locale's character set.
#include <string>

std::wstring EncryptText(const std::string& key, const std::string& iv, const std::wstring& text);
// Skips characters outside the Base64 alphabet, cuts the plaintext at its first NUL. Empty when
// the input is no valid ciphertext (not whole blocks, wrong padding, empty) or key or vector have
// the wrong size.
std::wstring DecryptText(const std::string& key, const std::string& iv, const std::wstring& text);
