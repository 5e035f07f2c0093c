/*
 * Maps each page action or window close to a list of steps and carries out none itself. Only two
 * things outlast a call: the "remember me" choice and the bind-phone address.
 */
#include "client/account/sign_in_flow.h"

#include "client/account/path_segment.h"
#include "client/app/app_globals.h"

namespace {

using Kind = SignInStep::Kind;
using W = SignInWindow;

SignInStep SignIn(const std::wstring& profile) { return {Kind::kSignIn, W::kLogin, profile}; }
SignInStep Close(W window) { return {Kind::kClose, window, {}}; }
SignInStep Open(W window, const std::wstring& url = {}) { return {Kind::kOpen, window, url}; }

}  // namespace

std::vector<SignInStep> SignInFlow::OnAction(SignInAction action, const std::wstring& value) {
  switch (action) {
    // The sign-in step comes before the close of the window it came from, as in the other sign-in
    // actions.
    case SignInAction::MobileLogin: return {SignIn(value), Close(W::kLogin)};
    case SignInAction::QQLoginShow: return {Close(W::kLogin), Open(W::kQQ, value)};
    case SignInAction::WeChatLoginShow: return {Close(W::kLogin), Open(W::kWeChat, value)};
    case SignInAction::BindCellPhone: return {SignIn(value), Close(W::kBindPhone)};
    // Both actions prepare the same page and differ only in the window they close. The address is
    // also kept in the member because the window opens later, after this call's steps are gone. A
    // value "a/b" ends the address as "a%2Fb".
    case SignInAction::BindCellPhoneShowWeChat:
    case SignInAction::BindCellPhoneShowQQ:
      // The user id stays one path segment of the page's address, whatever it holds.
      m_bindPhoneUrl = BindPhonePageUrl() + EncodePathSegment(value);
      return {Close(action == SignInAction::BindCellPhoneShowQQ ? W::kQQ : W::kWeChat),
              {Kind::kOpenLater, W::kBindPhone, m_bindPhoneUrl}};
    case SignInAction::BindCellPhoneCloseWnd: return {Close(W::kBindPhone)};
    // Anything but "1" turns remembering off; no step follows.
    case SignInAction::AutoLoginCheck: m_remember = value == L"1"; return {};
    case SignInAction::CloseLoginWnd: return {Close(W::kLogin)};
    case SignInAction::QQLogin: return {SignIn(value), Close(W::kQQ)};
    case SignInAction::WeChatLogin: return {SignIn(value), Close(W::kWeChat)};
    case SignInAction::QQCloseWnd: return OnWindowClosed(W::kQQ);
    case SignInAction::WeChatCloseWnd: return OnWindowClosed(W::kWeChat);
  }
  return {};
}

std::vector<SignInStep> SignInFlow::OnWindowClosed(SignInWindow window) {
  // The QQ and WeChat windows lead back to the login window.
  if (window == W::kQQ || window == W::kWeChat) return {Close(window), Open(W::kLogin)};
  // The login and bind-phone windows just close, with nothing opened in their place.
  return {Close(window)};
}
