#pragma once
// The process the main window's tests run in: a real pelornocr-server, the client's settings
// pointing at it, private home, data and runtime folders, a desktop whose default application for
// files, folders and addresses is a script noting what it is asked to open, the client's globals
// formed, and the headless toolkit with the client's skin.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "client/main/main_wnd.h"
#include "tests/support/local_server.h"

namespace maintest {

LocalServer& Server();
// While a ServerDownScope lives the server does not run; it starts again on the same port and
// files afterwards.
class ServerDownScope {
 public:
  ServerDownScope();
  ~ServerDownScope();
};
// Stops the server; it keeps its files.
void StopServer();
// Starts the server again on its files, on a free port other than its last one. It writes the
// settings file anew, which the process does not read by itself.
void StartServerElsewhere();
// A fresh folder for a test's pictures and results.
std::filesystem::path NewFolder(const std::string& name);
// What the default application was asked to open, one per line, in order.
std::string OpenedTargets();

// The saved sign-in starts as the server's demo account; every automatic sign-in renews it.
// While a SignedOutScope lives there is none, and the process is signed out.
class SignedOutScope {
 public:
  SignedOutScope();
  ~SignedOutScope();

 private:
  std::string m_saved;
};

// The main window as start-up makes it; counts the login windows it was asked to open.
class TestMainWnd : public CMainWnd {
 public:
  void OpenLoginWindow() override { ++loginRequests; }
  int loginRequests = 0;
};
std::unique_ptr<TestMainWnd> OpenMainWindow();
void CloseMainWindow(std::unique_ptr<TestMainWnd>& wnd);

// Runs act; the next message dialog that shows is read and confirmed. Returns its text, empty
// when none showed.
std::wstring ConfirmDialogDuring(const std::function<void()>& act);

// Runs act and serves the windows for the time given: the text of a message dialog that showed
// meanwhile (and was confirmed), empty when none did.
std::wstring DialogShownWithin(const std::function<void()>& act, std::chrono::milliseconds wait);

// Runs act; the next yes/no dialog that shows is read and answered with its confirm or cancel
// button. Returns its text, empty when none showed.
std::wstring AnswerYesNoDuring(const std::function<void()>& act, bool confirm);

}  // namespace maintest
