/*
 * Builds one process-wide world in MainWindowEnvironment::SetUp and hands the tests helpers that
 * act on it. g_root holds the files and g_server the current server; a restart moves the old
 * LocalServer into g_stopped instead of destroying it. The window helpers wait for the saved
 * sign-in on opening and for running recognitions on closing. The dialog helpers queue an answer
 * first, run the caller's action, then wait for the text that the answer stored.
 */
#include "tests/client/main/main_test_env.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "client/account/account_records.h"
#include "client/account/sign_in_store.h"
#include "client/app/app_globals.h"
#include "client/net/http.h"
#include "client/net/retry_policy.h"
#include "client/tasks/convert_task_mgr.h"
#include "kit/ui/test_driver.h"
#include "kit/ui/ui.h"
#include "kit/win/encoding.h"
#include "tests/support/file_bytes.h"
#include "tests/support/private_home.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace maintest {
namespace {

std::unique_ptr<TempFolder> g_root;
std::unique_ptr<LocalServer> g_server;
std::vector<std::unique_ptr<LocalServer>> g_stopped;
// Numbers the folders of the whole run, so two tests asking for the same name get different ones:
// a first "cut" becomes work/1-cut.
int g_folders = 0;

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

Json::Value DemoAccount() {
  Json::Value root;
  std::istringstream(ReadFileBytes(g_server->dataFolder() / "demo-account.json")) >> root;
  return root;
}

class MainWindowEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_root = std::make_unique<TempFolder>("client-main-test");
    const fs::path home = g_root->path();
    UsePrivateHome(home);
    for (const char* folder : {"programs", "Desktop"}) fs::create_directories(home / folder);

    // Every document, folder and address goes to a script that notes it.
    const fs::path opener = home / "opener";
    // The script appends each argument as a line of its own; the quoting keeps a path with spaces
    // in one piece.
    WriteFile(opener, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + (home / "opened").string() + "'; done\n");
    fs::permissions(opener, fs::perms::owner_all, fs::perm_options::add);
    WriteFile(home / "data" / "applications" / "pelorn-test-opener.desktop",
              "[Desktop Entry]\nType=Application\nName=Opener\nExec=" + opener.string() +
                  " %f\nMimeType=text/plain;image/png;inode/directory;x-scheme-handler/http;x-scheme-handler/https;\n");
    WriteFile(home / "config" / "mimeapps.list",
              "[Default Applications]\ntext/plain=pelorn-test-opener.desktop\nimage/png=pelorn-test-opener.desktop\n"
              "inode/directory=pelorn-test-opener.desktop\n"
              "x-scheme-handler/http=pelorn-test-opener.desktop\nx-scheme-handler/https=pelorn-test-opener.desktop\n");

    // A failure is told at once, and a server that does not answer is given up on as soon as
    // before; the tests of retrying set their own policy.
    RetryPolicy once;
    once.perPicture = std::chrono::milliseconds(0);
    once.attemptTime = std::chrono::seconds(20);
    SetRetryPolicy(once);
    g_convertTaskMgr = new ConvertTaskMgr();
    g_server = std::make_unique<LocalServer>();
    // The path comes from the server just made, and the final 1 replaces a value inherited from
    // the environment.
    setenv("PELORN_SETTINGS", g_server->settingsFile().c_str(), 1);
    HttpGlobalInit();
    FormAppGlobals(Utf8ToWide((home / "programs").string()) + L"/");
    ASSERT_TRUE(SelectEmbeddedPackage(129, "client"));
    ASSERT_TRUE(InitUI(UiBackendKind::Headless));
    const Json::Value demo = DemoAccount();
    ASSERT_EQ(SaveSignIn(Utf8ToWide(demo["userid"].asString()), Utf8ToWide(demo["token"].asString())), 0);
  }
  void TearDown() override {
    // The exchange clears the global before the destructor runs, so nothing called from there
    // finds a half-destroyed manager through it.
    delete std::exchange(g_convertTaskMgr, nullptr);
    g_server.reset();
    g_stopped.clear();
    g_root.reset();
  }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new MainWindowEnvironment);

}  // namespace

LocalServer& Server() { return *g_server; }

// Only the process stops: the object stays, because the destructor still reads its folder and
// port.
ServerDownScope::ServerDownScope() { g_server->Stop(); }

ServerDownScope::~ServerDownScope() {
  // Both are read before the move below leaves g_server null.
  const fs::path data = g_server->dataFolder();
  const int port = g_server->port();
  // The stopped server keeps its data folder for the new one.
  g_stopped.push_back(std::move(g_server));
  g_server = std::make_unique<LocalServer>(data, std::vector<std::string>{"--port", std::to_string(port)});
}

void StopServer() { g_server->Stop(); }

void StartServerElsewhere() {
  const fs::path data = g_server->dataFolder();
  const int last = g_server->port();
  g_stopped.push_back(std::move(g_server));
  // The new server picks its own port, which may happen to be the last one again; such a server is
  // stopped and set aside, and another is tried.
  for (;;) {
    auto server = std::make_unique<LocalServer>(data);
    if (server->port() != last) {
      g_server = std::move(server);
      return;
    }
    server->Stop();
    g_stopped.push_back(std::move(server));
  }
}

fs::path NewFolder(const std::string& name) {
  const fs::path folder = g_root->path() / "work" / (std::to_string(++g_folders) + "-" + name);
  fs::create_directories(folder);
  return folder;
}

std::string OpenedTargets() { return ReadFileBytes(g_root->path() / "opened"); }

// The bytes are read in the initialiser, before the body removes the file.
SignedOutScope::SignedOutScope() : m_saved(ReadFileBytes(WideToUtf8(g_credentialPath))) {
  std::error_code error;
  // With the error code an absent file does not throw.
  fs::remove(WideToUtf8(g_credentialPath), error);
  g_userInfo = UserInfo{};
}

SignedOutScope::~SignedOutScope() {
  // Only the file comes back here; g_userInfo is filled again when a later window signs in.
  std::ofstream(WideToUtf8(g_credentialPath), std::ios::binary | std::ios::trunc) << m_saved;
  fs::permissions(WideToUtf8(g_credentialPath), fs::perms::owner_read | fs::perms::owner_write);
}

std::unique_ptr<TestMainWnd> OpenMainWindow() {
  auto wnd = std::make_unique<TestMainWnd>();
  EXPECT_NE(wnd->Create(nullptr, L"PelornOCR文字识别", UI_WNDSTYLE_FRAME, WS_EX_WINDOWEDGE), nullptr);
  wnd->CenterWindow();
  // The saved sign-in takes effect once the account service has answered.
  if (fs::exists(WideToUtf8(g_credentialPath))) {
    // A start clicked before this would ask for the login window instead, as the SignedOut test
    // shows.
    EXPECT_TRUE(uitest::WaitUntil([] { return g_userInfo.signedIn; }, std::chrono::seconds(10)));
  }
  return wnd;
}

void CloseMainWindow(std::unique_ptr<TestMainWnd>& wnd) {
  // The casts give the list one element type. A page that does not exist is skipped, and each
  // running one gets up to a minute to finish before its window is destroyed.
  for (const PictureOcrPage* page : {static_cast<PictureOcrPage*>(wnd->SinglePage()), static_cast<PictureOcrPage*>(wnd->ScreenPage())})
    if (page && page->IsRecognising())
      uitest::WaitUntil([&] { return !page->IsRecognising(); }, std::chrono::seconds(60));
  DestroyWindow(*wnd);
  wnd.reset();
  // Otherwise the next OpenMainWindow would take this window's sign-in for its own and not wait.
  g_userInfo = UserInfo{};
}

namespace {

// The next message dialog is read and confirmed; its text lands in the result. Shared with the
// queued action, which outlives the caller when no dialog shows.
std::shared_ptr<std::optional<std::wstring>> ConfirmNextDialog() {
  // The optional tells a dialog with an empty text from no dialog at all.
  auto text = std::make_shared<std::optional<std::wstring>>();
  uitest::OnNextModal([text](HWND dlg) {
    *text = uitest::GetText(dlg, L"msgtext");
    uitest::Click(dlg, L"msgconfirmbtn");
  });
  return text;
}

}  // namespace

std::wstring ConfirmDialogDuring(const std::function<void()>& act) {
  // Queued before act runs, because a modal dialog may open inside act and hold it until it is
  // answered.
  const auto text = ConfirmNextDialog();
  act();
  uitest::WaitUntil([&] { return text->has_value(); }, std::chrono::milliseconds(500));
  return text->value_or(L"");
}

std::wstring DialogShownWithin(const std::function<void()>& act, std::chrono::milliseconds wait) {
  const auto text = ConfirmNextDialog();
  act();
  uitest::WaitUntil([&] { return text->has_value(); }, wait);
  // An answer left in the queue would confirm a dialog of some later step.
  uitest::DropModalActions();
  return text->value_or(L"");
}

std::wstring AnswerYesNoDuring(const std::function<void()>& act, bool confirm) {
  auto text = std::make_shared<std::optional<std::wstring>>();
  // confirm is captured by value, since the queued action can outlive this call.
  uitest::OnNextModal([text, confirm](HWND dlg) {
    *text = uitest::GetText(dlg, L"msgyntext");
    uitest::Click(dlg, confirm ? L"msgynconfirmbtn" : L"msgyncancelbtn");
  });
  act();
  uitest::WaitUntil([&] { return text->has_value(); }, std::chrono::seconds(2));
  return text->value_or(L"");
}

}  // namespace maintest
