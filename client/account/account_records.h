#pragma once
// The signed-in user and the product information, one of each for the whole run. Both are
// touched only on the interface thread, except g_productInfo, which only the PDF converter offer
// thread writes and reads while it runs.
#include <string>

struct UserInfo {
  std::wstring sp;
  std::wstring userid;
  std::wstring nickname;
  std::wstring mobile;
  std::wstring avatar;
  std::wstring hwusername;
  std::wstring hwpassword;  // memory only: never written anywhere
  std::wstring hwdomainname;
  std::wstring hwregion;
  std::wstring token;  // reaches disk only inside the encrypted saved sign-in
  bool signedIn = false;
};

struct ProductInfo {
  std::wstring sp;
  std::wstring pdfname;
  std::wstring pdfparam;
  std::wstring pdfdlurl;
  std::wstring pdfmd5;
};

extern UserInfo g_userInfo;
extern ProductInfo g_productInfo;
