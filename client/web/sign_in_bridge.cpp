/*
 * Builds the script table of the sign-in pages and turns a forwarded call back into its action.
 * Both read kActions, so a row added there is offered to the pages and recognised on return.
 */
#include "client/web/sign_in_bridge.h"

#include "client/app/app_globals.h"
#include "kit/win/encoding.h"

namespace {

struct ActionName {
  const char* category;
  const char* action;
  SignInAction id;
};

// Names are compared exactly, with case (the pages' spelling, "moblielogin" included).
constexpr ActionName kActions[] = {
    {"registerlogin", "moblielogin", SignInAction::MobileLogin},
    {"registerlogin", "qqloginshow", SignInAction::QQLoginShow},
    {"registerlogin", "wechatloginshow", SignInAction::WeChatLoginShow},
    {"registerlogin", "bindcellphone", SignInAction::BindCellPhone},
    {"registerlogin", "bindcellphoneshowwx", SignInAction::BindCellPhoneShowWeChat},
    {"registerlogin", "bindcellphoneshowqq", SignInAction::BindCellPhoneShowQQ},
    {"registerlogin", "bindcellphoneclosewnd", SignInAction::BindCellPhoneCloseWnd},
    {"registerlogin", "autologinchk", SignInAction::AutoLoginCheck},
    {"registerlogin", "closewnd", SignInAction::CloseLoginWnd},
    {"thirdlogin", "qqlogin", SignInAction::QQLogin},
    {"thirdlogin", "wechatlogin", SignInAction::WeChatLogin},
    {"thirdlogin", "qqclosewnd", SignInAction::QQCloseWnd},
    {"thirdlogin", "wechatclosewnd", SignInAction::WeChatCloseWnd},
};

}  // namespace

BridgeTable SignInBridgeTable() {
  BridgeTable table{.function = "wkaction", .categories = {}};
  // The values are converted when the table is built, so the three globals must be set before
  // that; a later change does not reach a table already made.
  table.categories["app"].answers = {{"productname", WideToUtf8(g_productName)},
                                     {"ver", WideToUtf8(g_productVersion)},
                                     {"channel", WideToUtf8(g_channel)}};
  // The first row of a category creates its entry; the rows here give registerlogin nine actions
  // and thirdlogin four.
  for (const ActionName& name : kActions) table.categories[name.category].actions.insert(name.action);
  return table;
}

// Category and action must both match one row: ("thirdlogin", "qqlogin") is found,
// ("registerlogin", "qqlogin") gives nullopt.
std::optional<SignInAction> SignInActionOf(const ScriptCall& call) {
  for (const ActionName& name : kActions)
    if (call.category == name.category && call.action == name.action) return name.id;
  return std::nullopt;
}
