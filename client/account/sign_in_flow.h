#pragma once
// The rules of signing in through the web windows, without the windows: each action of the
// sign-in pages (and each close button of the QQ, WeChat and bind-phone windows) gives the steps
// the main window carries out, in order. It also keeps the "remember me" choice and the address
// of the bind-phone page prepared for the window opened next. Interface thread only.
#include <string>
#include <vector>

// The actions the sign-in pages' script function forwards (client/web/sign_in_bridge.h).
enum class SignInAction {
  MobileLogin,
  QQLoginShow,
  WeChatLoginShow,
  BindCellPhone,
  BindCellPhoneShowWeChat,
  BindCellPhoneShowQQ,
  BindCellPhoneCloseWnd,
  AutoLoginCheck,
  CloseLoginWnd,
  QQLogin,
  WeChatLogin,
  QQCloseWnd,
  WeChatCloseWnd,
};

enum class SignInWindow { kLogin, kQQ, kWeChat, kBindPhone };

struct SignInStep {
  enum class Kind {
    kSignIn,     // sign in with the profile in text
    kClose,      // close the window, once the page's call has returned
    kOpen,       // run the window now, at the address in text (the login window at its own page)
    kOpenLater,  // run the window once the page's call has returned (BindPhoneUrl)
  };

  Kind kind;
  SignInWindow window = SignInWindow::kLogin;
  std::wstring text;

  bool operator==(const SignInStep&) const = default;
};

class SignInFlow {
 public:
  std::vector<SignInStep> OnAction(SignInAction action, const std::wstring& value);
  // The close button of a QQ, WeChat or bind-phone window.
  std::vector<SignInStep> OnWindowClosed(SignInWindow window);

  // Whether a successful sign-in is saved; the sign-in page's check box sets it.
  bool Remember() const { return m_remember; }
  void SetRemember(bool remember) { m_remember = remember; }
  const std::wstring& BindPhoneUrl() const { return m_bindPhoneUrl; }

 private:
  bool m_remember = true;
  std::wstring m_bindPhoneUrl;
};
