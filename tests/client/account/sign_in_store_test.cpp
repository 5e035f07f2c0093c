/*
 * Saves a sign-in to a temporary file and loads it again, with a loopback server in the place of
 * the account service. SetUp points the credential path and the settings file into the test's
 * folder. A load decrypts the file, sends the user id and token in the request path and hands the
 * reply to a callback. The server's thread records each request target under a mutex, and the
 * tests read them through a copying accessor.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "client/account/account_records.h"
#include "client/account/sign_in_crypto.h"
#include "client/account/sign_in_store.h"
#include "client/account/text_file.h"
#include "client/app/app_globals.h"
#include "client/app/settings.h"
#include "kit/win/encoding.h"
#include "tests/client/account/loopback_http.h"
#include "tests/support/settings_override.h"

namespace fs = std::filesystem;

namespace {

class SignInStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side apart; the removal clears what an
    // earlier process with the same id may have left.
    folder = fs::temp_directory_path() / ("sign_in_store_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    g_credentialPath = (folder / "ud").wstring();
    server.server.Get(R"(/api/v3/user/autologin/.*)",
                      [this](const httplib::Request& request, httplib::Response& response) {
                        // This runs on the server's thread. The raw target is kept rather than the
                        // decoded path, so that the tests can see the percent-encoding.
                        std::lock_guard lock(mutex);
                        targets.push_back(request.target);
                        response.set_content(R"({"code":"200"})", "application/json");
                      });
    ASSERT_TRUE(server.Start());
    g_productVersion = L"1.0.3.2";
    // The port is known only after Start has bound it, so the address goes into the settings last.
    PointAt(WideToAnsi(server.Url("")));
  }
  // The account service is at host from now on.
  void PointAt(const std::string& host) { UseSettingsFile(folder / "PelornOCR.ini", "apiHost=" + host + "\n"); }
  void TearDown() override { fs::remove_all(folder); }

  // Loads the saved sign-in; true when it reported an automatic sign-in.
  bool Load() {
    bool reported = false;
    // The callback has to run before LoadSignIn returns: it holds a reference to a local that is
    // read straight afterwards.
    LoadSignIn([&](const std::wstring& body) {
      reply = body;
      reported = true;
    });
    return reported;
  }
  // Returns a copy made under the lock, so the caller can look through it while the server keeps
  // running.
  std::vector<std::string> Targets() {
    std::lock_guard lock(mutex);
    return targets;
  }
  void WriteRaw(const std::string& content) { std::ofstream(folder / "ud") << content; }
  // Encrypts with the key and vector from the current settings, so a load gets past decryption and
  // judges the text itself.
  void WriteSealed(const std::wstring& plain) {
    const AppSettings& settings = GetAppSettings();
    WriteRaw(WideToAnsi(EncryptText(WideToAnsi(settings.signInKey), WideToAnsi(settings.signInIv),
                                    plain)));
  }

  fs::path folder;
  // The reply last reported.
  std::wstring reply = L"before";
  LoopbackHttp server;
  std::mutex mutex;
  std::vector<std::string> targets;
};

}  // namespace

TEST_F(SignInStore, SavedSignInIsSentAndItsReplyReported) {
  ASSERT_EQ(SaveSignIn(L"10086", L"abc123"), 0);
  ASSERT_TRUE(Load());
  EXPECT_EQ(reply, L"{\"code\":\"200\"}");
  ASSERT_EQ(Targets().size(), 1u);
  EXPECT_EQ(Targets()[0],
            "/api/v3/user/autologin/pro/ocr/ver/1.0.3.2/channel/10001/userid/10086/token/abc123");
}

TEST_F(SignInStore, FileIsOneOwnerOnlyLineOfBase64) {
  // The old file is longer and readable by others, so a save that left its tail or its permissions
  // in place would fail the checks below.
  WriteRaw("older content that is longer than the new one, and more");
  fs::permissions(folder / "ud", fs::perms::owner_read | fs::perms::owner_write |
                                     fs::perms::group_read | fs::perms::others_read);
  ASSERT_EQ(SaveSignIn(L"u", L"t\"q"), 0);
  struct stat info {};
  ASSERT_EQ(stat((folder / "ud").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::wstring content = ReadTextFile(g_credentialPath);
  EXPECT_EQ(content.find_first_of(L"\r\n"), std::wstring::npos);
  EXPECT_EQ(content.size() % 4, 0u);
  EXPECT_EQ(content.find_first_not_of(
                L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::wstring::npos);
  ASSERT_TRUE(Load());
  EXPECT_EQ(Targets().back(), "/api/v3/user/autologin/pro/ocr/ver/1.0.3.2/channel/10001/userid/u/token/t%22q");
}

TEST_F(SignInStore, ValuesStayInsideTheirPathSegments) {
  // Left as they are, "..", "/", "?" and "#" would change which path is requested. The Chinese
  // character goes out as its three UTF-8 bytes, %E4%B8%AD.
  ASSERT_EQ(SaveSignIn(L"..", L"a/../../x?y=1#z 中"), 0);
  ASSERT_TRUE(Load());
  EXPECT_EQ(Targets().back(),
            "/api/v3/user/autologin/pro/ocr/ver/1.0.3.2/channel/10001/userid/%2E%2E/token/"
            "a%2F%2E%2E%2F%2E%2E%2Fx%3Fy%3D1%23z%20%E4%B8%AD");
  EXPECT_EQ(AutoLoginRequestUrl(L"http://h/api", L"A-z_0~9", L"t"),
            L"http://h/api/userid/A-z_0~9/token/t");
}

TEST_F(SignInStore, UnusableFilesSendNothing) {
  // None of these decrypts. The second has only 14 characters of the Base64 alphabet, at most ten
  // bytes, which is less than one 16-byte block.
  const std::string notCiphertext[] = {"", "not base64 at all!", "AAAAAAAAAAAAAAAAAAAAAA=="};
  for (const auto& content : notCiphertext) {
    WriteRaw(content);
    EXPECT_FALSE(Load()) << content;
  }
  // In turn: another sp value, a user id that is a number and so parses to empty text, an empty
  // token, and text that is no JSON.
  const std::wstring plains[] = {
      L"{\"sp\":\"1.1\",\"token\":\"t\",\"userid\":\"u\"}\n",
      L"{\"sp\":\"1.0\",\"token\":\"t\",\"userid\":42}\n",
      L"{\"sp\":\"1.0\",\"token\":\"\",\"userid\":\"u\"}\n",
      L"not json",
  };
  for (const auto& plain : plains) {
    WriteSealed(plain);
    EXPECT_FALSE(Load()) << plain;
  }
  fs::remove(folder / "ud");
  EXPECT_FALSE(Load());
  // A load that reports nothing could still have sent a request, so the server's own record is
  // checked too.
  EXPECT_TRUE(Targets().empty());
  EXPECT_EQ(reply, L"before");
}

TEST_F(SignInStore, UnreachableServiceReportsNothingAndAsksForAnotherTry) {
  ASSERT_EQ(SaveSignIn(L"u", L"t"), 0);
  PointAt("http://127.0.0.1:1");
  bool reported = false;
  // False with the callback never run is how a caller learns that the service was not reached.
  EXPECT_FALSE(LoadSignIn([&](const std::wstring&) { reported = true; }));
  EXPECT_FALSE(reported);
  EXPECT_EQ(reply, L"before");
  // The service comes up elsewhere and the settings file says where: the same request follows.
  std::ofstream(folder / "PelornOCR.ini", std::ios::trunc) << "[Settings]\napiHost=" << WideToAnsi(server.Url("")) << "\n";
  // The file was rewritten directly, without UseSettingsFile, so the new address is found only if
  // the settings are read again.
  EXPECT_TRUE(LoadSignIn([&](const std::wstring&) { reported = true; }));
  EXPECT_TRUE(reported) << "once the service answers";
  ASSERT_EQ(Targets().size(), 1u);
  EXPECT_EQ(Targets()[0], "/api/v3/user/autologin/pro/ocr/ver/1.0.3.2/channel/10001/userid/u/token/t");
}

TEST_F(SignInStore, UnwritableFileIsReported) {
  // A missing parent folder makes the write fail even for a user whom file permissions do not
  // stop.
  g_credentialPath = (folder / "missing-folder" / "ud").wstring();
  EXPECT_NE(SaveSignIn(L"u", L"t"), 0);
  EXPECT_FALSE(WriteTextFile("x", g_credentialPath));
}
