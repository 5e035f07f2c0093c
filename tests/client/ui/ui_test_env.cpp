/*
 * Prepares the process the window tests share and drives modal dialogs from inside their own loop.
 * The environment registered at load time points the home and XDG variables at a temporary folder,
 * and only then forms the client's globals and starts the headless toolkit. The accessors read
 * what that set-up left in the two globals, so tests may call them only while the environment is
 * up.
 */
#include "tests/client/ui/ui_test_env.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "client/app/app_globals.h"
#include "kit/ui/test_driver.h"
#include "kit/ui/ui.h"
#include "kit/win/encoding.h"
#include "tests/support/recording_browser.h"
#include "tests/support/temp_folder.h"
#include "tests/support/file_bytes.h"

namespace fs = std::filesystem;

namespace uitestenv {
namespace {

std::unique_ptr<TempFolder> g_root;
fs::path g_programFolder;

// The user's XDG folders point into the temporary folder before anything in GLib reads them, so the
// data folder, config.ini and the desktop's default browser are the test's own; the system's folders
// (MIME database, picture loaders) stay as they are.
class ClientUiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_root = std::make_unique<TempFolder>("client-ui-test");
    const fs::path data = *g_root / "data", config = *g_root / "config";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("HOME", g_root->path().c_str(), 1);

    // OpenedAddresses reads this same path back, so the two names must stay equal.
    InstallRecordingBrowser(*g_root / "opened");

    g_programFolder = *g_root / "programs";
    fs::create_directories(g_programFolder);
    FormAppGlobals(AnsiToWide(g_programFolder.c_str()) + L"/");

    // A fatal failure returns from SetUp at once, so the toolkit is not started without its
    // package.
    ASSERT_TRUE(SelectEmbeddedPackage(129, "client"));
    ASSERT_TRUE(InitUI(UiBackendKind::Headless));
  }
  void TearDown() override { g_root.reset(); }
};

// Registration happens during static initialisation, before the tests run; googletest owns the
// object and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ClientUiEnvironment);

}  // namespace

const fs::path& ProgramFolder() { return g_programFolder; }

std::string OpenedAddresses() { return ReadFileBytes(*g_root / "opened"); }

// A 5 ms GLib timer polls while show() blocks in its modal loop. The timer holds a pointer to the
// local watch, so it must be gone before this function returns.
DialogAnswer WhileDialogShown(const std::function<DialogAnswer()>& show, const std::function<void(HWND)>& act) {
  struct Watch {
    const std::function<void(HWND)>* act;
    bool acted = false;
  } watch{&act};
  const guint source = g_timeout_add(
      5,
      [](gpointer data) -> gboolean {
        auto* w = static_cast<Watch*>(data);
        const HWND dlg = GetFocus();
        // No focus yet, another window or a dialog still hidden keeps the timer polling.
        if (!dlg || GetWindowText(dlg) != L"CommonDlg" || !IsWindowVisible(dlg)) return G_SOURCE_CONTINUE;
        w->acted = true;
        (*w->act)(dlg);
        // A dialog left open for five seconds is destroyed, so the test fails instead of staying
        // blocked in show().
        if (!uitest::WaitUntil([dlg] { return !IsWindow(dlg); }, std::chrono::seconds(5))) {
          ADD_FAILURE() << "the dialog is still open after the test acted on it";
          DestroyWindow(dlg);
        }
        return G_SOURCE_REMOVE;
      },
      &watch);
  const DialogAnswer result = show();
  // Once it has acted, the timer has removed itself through its return value; only an unused one
  // is still there to remove.
  if (!watch.acted) {
    g_source_remove(source);
    ADD_FAILURE() << "no dialog was shown";
  }
  return result;
}

}  // namespace uitestenv
