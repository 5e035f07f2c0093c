/*
 * Creates the demo account once and leaves its sign-in data in a file. The number's presence in
 * the store, not the file, decides whether there is anything to do.
 */
#include "services/account/demo_account.h"

#include <json/json.h>

#include <stdexcept>

#include "services/identity/secrets.h"
#include "services/store/file_io.h"

void EnsureDemoAccount(AccountStore& store, const std::filesystem::path& folder) {
  if (store.IsRegistered(kDemoMobile)) return;
  std::string password = RandomHex(6);
  SignInResult demo = store.Register(kDemoMobile, password, "体验用户");
  // Taken: a replica starting at the same time made it first.
  if (demo.error == AccountError::kMobileTaken) return;
  if (demo.error != AccountError::kNone) throw std::runtime_error("cannot create the demo account");
  Json::Value file(Json::objectValue);
  file["mobile"] = kDemoMobile;
  file["password"] = password;
  file["userid"] = demo.profile.userid;
  file["token"] = demo.token;
  // The store keeps only hashes, so the clear password must be saved now.
  WriteFileAtomically(folder / kDemoAccountFile, file.toStyledString(), 0600);
}
