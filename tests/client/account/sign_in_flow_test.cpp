/*
 * Feeds page actions and window closings into a sign-in flow and compares the returned steps,
 * whose order is part of the result. The caller gets a plain list saying which profile to sign in
 * with and which windows to close or open. Between calls the flow remembers two things, the
 * remember flag and the bind page address, and the last test reads both back.
 */
#include "client/account/sign_in_flow.h"

#include <gtest/gtest.h>

#include "client/app/app_globals.h"
#include "kit/win/encoding.h"

namespace {

using A = SignInAction;
using K = SignInStep::Kind;
using W = SignInWindow;

SignInStep SignIn(const std::wstring& profile) { return {K::kSignIn, W::kLogin, profile}; }
SignInStep Close(W window) { return {K::kClose, window, {}}; }
SignInStep Open(W window, const std::wstring& url = {}) { return {K::kOpen, window, url}; }

TEST(SignInFlow, EveryActionGivesItsStepsInOrder) {
  // The value u/1 is percent-encoded before it joins the address, so its slash cannot begin a new
  // path segment.
  const std::wstring bindPage = BindPhonePageUrl() + L"u%2F1";
  const struct {
    SignInAction action;
    std::wstring value;
    std::vector<SignInStep> steps;
  } cases[] = {
      {A::MobileLogin, L"{profile}", {SignIn(L"{profile}"), Close(W::kLogin)}},
      {A::QQLoginShow, L"http://qq/page", {Close(W::kLogin), Open(W::kQQ, L"http://qq/page")}},
      {A::WeChatLoginShow, L"http://wx/page", {Close(W::kLogin), Open(W::kWeChat, L"http://wx/page")}},
      {A::BindCellPhone, L"{p}", {SignIn(L"{p}"), Close(W::kBindPhone)}},
      {A::BindCellPhoneShowQQ, L"u/1", {Close(W::kQQ), {K::kOpenLater, W::kBindPhone, bindPage}}},
      {A::BindCellPhoneShowWeChat, L"u/1", {Close(W::kWeChat), {K::kOpenLater, W::kBindPhone, bindPage}}},
      {A::BindCellPhoneCloseWnd, L"", {Close(W::kBindPhone)}},
      {A::AutoLoginCheck, L"0", {}},
      {A::CloseLoginWnd, L"", {Close(W::kLogin)}},
      {A::QQLogin, L"{q}", {SignIn(L"{q}"), Close(W::kQQ)}},
      {A::WeChatLogin, L"{w}", {SignIn(L"{w}"), Close(W::kWeChat)}},
      {A::QQCloseWnd, L"", {Close(W::kQQ), Open(W::kLogin)}},
      {A::WeChatCloseWnd, L"", {Close(W::kWeChat), Open(W::kLogin)}},
  };
  for (const auto& c : cases) {
    // A new flow for each case, so a flag or address remembered from one action cannot reach the
    // next.
    SignInFlow flow;
    EXPECT_EQ(flow.OnAction(c.action, c.value), c.steps) << static_cast<int>(c.action);
  }
}

TEST(SignInFlow, CloseButtonsLeadBackToTheLoginWindowFromQQAndWeChat) {
  SignInFlow flow;
  EXPECT_EQ(flow.OnWindowClosed(W::kQQ), (std::vector<SignInStep>{Close(W::kQQ), Open(W::kLogin)}));
  EXPECT_EQ(flow.OnWindowClosed(W::kWeChat), (std::vector<SignInStep>{Close(W::kWeChat), Open(W::kLogin)}));
  EXPECT_EQ(flow.OnWindowClosed(W::kBindPhone), (std::vector<SignInStep>{Close(W::kBindPhone)}));
}

TEST(SignInFlow, RememberFollowsTheCheckBoxAndTheBindPageKeepsTheUserIdOneSegment) {
  SignInFlow flow;
  EXPECT_TRUE(flow.Remember());
  const struct {
    std::wstring value;
    bool remember;
  } checks[] = {{L"0", false}, {L"1", true}, {L"", false}, {L"yes", false}};
  // One flow takes all four values in turn: "1" sets the flag, then the empty text must clear it
  // again, and "yes" does not count as ticked.
  for (const auto& c : checks) {
    flow.OnAction(A::AutoLoginCheck, c.value);
    EXPECT_EQ(flow.Remember(), c.remember) << WideToUtf8(c.value);
  }
  // Dots are encoded as well, since a bare ".." segment could be read as a step up the path.
  flow.OnAction(A::BindCellPhoneShowQQ, L"u/1?x=..");
  EXPECT_EQ(flow.BindPhoneUrl(), BindPhonePageUrl() + L"u%2F1%3Fx%3D%2E%2E");
  flow.OnAction(A::MobileLogin, L"{}");
  EXPECT_EQ(flow.BindPhoneUrl(), BindPhonePageUrl() + L"u%2F1%3Fx%3D%2E%2E") << "kept until the next bind page";
}

}  // namespace
