#pragma once
// The four sign-in web windows: phone sign-in and registration, QQ, WeChat, binding a mobile
// number.
#include "client/web/web_login_wnd.h"

class CRegisterLoginWnd : public CWebLoginWnd {
 public:
  CRegisterLoginWnd();
  void InitWindow() override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void ShowLoadFailure(bool failed) override;

 private:
  CGifAnimUI* m_loading = nullptr;
};

class CQQLoginWnd : public CWebLoginWnd {
 public:
  CQQLoginWnd();
};

class CWeChatLoginWnd : public CWebLoginWnd {
 public:
  CWeChatLoginWnd();
};

class CBindCellPhoneWnd : public CWebLoginWnd {
 public:
  CBindCellPhoneWnd();
};
