/*
 * Encrypts and decrypts short texts through Crypto++ filter chains. The two functions mirror each
 * other and need the same key and iv; library exceptions end here and become an empty result.
 */
#include "client/account/sign_in_crypto.h"

#include <cryptopp/aes.h>
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>

#include "kit/win/encoding.h"

namespace {

using CryptoPP::AES;
using CryptoPP::StreamTransformationFilter;
using CryptoPP::StringSink;
using CryptoPP::StringSource;

const CryptoPP::byte* Bytes(const std::string& s) {
  return reinterpret_cast<const CryptoPP::byte*>(s.data());
}

}  // namespace

std::wstring EncryptText(const std::string& key, const std::string& iv, const std::wstring& text) {
  try {
    CryptoPP::CBC_Mode<AES>::Encryption aes;
    // Throws on a key or vector of the wrong size.
    aes.SetKeyWithIV(Bytes(key), key.size(), Bytes(iv), iv.size());
    std::string encoded;
    // With true the whole text is pumped before the constructor returns, so encoded is complete;
    // each filter owns and deletes the one attached to it. Padding is always added: 16 bytes
    // become 32, then 44 Base64 characters.
    StringSource(WideToAnsi(text), true,
                 new StreamTransformationFilter(
                     aes, new CryptoPP::Base64Encoder(new StringSink(encoded), false),
                     StreamTransformationFilter::PKCS_PADDING));
    return AnsiToWide(encoded.data(), encoded.size());
  } catch (const CryptoPP::Exception&) {
    return {};
  }
}

std::wstring DecryptText(const std::string& key, const std::string& iv, const std::wstring& text) {
  try {
    CryptoPP::CBC_Mode<AES>::Decryption aes;
    aes.SetKeyWithIV(Bytes(key), key.size(), Bytes(iv), iv.size());
    std::string plain;
    // The reverse order: Base64 first, then AES, whose padding check at the end throws on a
    // mismatch.
    StringSource(WideToAnsi(text), true,
                 new CryptoPP::Base64Decoder(new StreamTransformationFilter(
                     aes, new StringSink(plain), StreamTransformationFilter::PKCS_PADDING)));
    return AnsiToWide(plain.c_str());
  } catch (const CryptoPP::Exception&) {
    return {};
  }
}
