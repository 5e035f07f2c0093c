#pragma once
// The product's account service: automatic sign-in with a session token, the sign-in pages'
// JSON requests (mobile sign-in, registration, QQ/WeChat sign-in, binding a number) and avatars.
#include <httplib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/account/account_store.h"
#include "services/account/sign_in_limits.h"
#include "services/front/server_context.h"
#include "services/identity/cloud_account.h"

inline constexpr char kAccountsFile[] = "accounts.sqlite";

class AccountService {
 public:
  // Opens DATA/accounts.sqlite, creating it and the demo account on first start.
  // Throws std::runtime_error.
  static std::unique_ptr<AccountService> Open(const ServerContext& context, const CloudAccount& cloud,
                                              const SignInLimitRule& limits);
  // The handlers use this object: it must outlive the server.
  void Register(httplib::Server& server);

 private:
  AccountService(const ServerContext& context, const CloudAccount& cloud,
                 const SignInLimitRule& limits, std::unique_ptr<AccountStore> store);

  void AutoLogin(const httplib::Request& req, httplib::Response& res);
  void MobileLogin(const httplib::Request& req, httplib::Response& res);
  void RegisterAccount(const httplib::Request& req, httplib::Response& res);
  void ThirdLogin(const httplib::Request& req, httplib::Response& res);
  void BindPhone(const httplib::Request& req, httplib::Response& res);
  // Replies with the profile envelope or the rejection that fits result.
  void ReplySignIn(httplib::Response& res, const SignInResult& result) const;
  // Answers 429 with Retry-After while one of keys is blocked; else replies with attempt's result,
  // counting a wrong password against every key (any attempt, with countEvery) and clearing the
  // first key on a success.
  void ReplyLimited(httplib::Response& res, const std::vector<std::string>& keys,
                    const std::function<SignInResult()>& attempt, bool countEvery = false);

  std::string m_baseAddress;
  CloudAccount m_cloud;
  std::unique_ptr<AccountStore> m_store;
  SignInLimitRule m_limits;
};
