/*
 * Checks that the client finds its sign-in token when the identity service spells the header name
 * in lower case. The fixture runs a TLS server that answers the token request, using the
 * certificate files of a LocalServer, and writes a settings file that points the client to it.
 * That file must be in place before the client asks for its token.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include "client/net/ocr_client.h"
#include "tests/support/local_server.h"
#include "tests/support/temp_folder.h"

namespace {

// An identity service that names its token header in lower case, as every HTTP/2 peer does.
// It serves with the local server's certificate, which covers the provider's host names.
class LowerCaseIdentity : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = std::make_unique<LocalServer>();
    const auto data = server->dataFolder();
    identity = std::make_unique<httplib::SSLServer>((data / "server.pem").c_str(),
                                                    (data / "server.key").c_str());
    identity->Post("/v3/auth/tokens", [](const httplib::Request&, httplib::Response& response) {
      response.status = 201;
      response.set_header("x-subject-token", "Lower-Case-Token");
      response.set_content("{}", "application/json");
    });
    // Binding comes before the listener thread starts, since the settings file needs the chosen
    // port.
    const int port = identity->bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    listener = std::thread([] { identity->listen_after_bind(); });
    while (!identity->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    settings = std::make_unique<TempFolder>("client-net-header-case");
    const auto file = settings->path() / "PelornOCR.ini";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // PELORN_SETTINGS names it.
    std::ofstream(file) << "[Settings]\nproviderDomain=.localhost:" << port
                        << "\ncaFile=" << server->caFile().string() << "\n";
    setenv("PELORN_SETTINGS", file.c_str(), 1);
  }
  static void TearDownTestSuite() {
    // stop() makes listen_after_bind() return, so join() can finish; the server is destroyed only
    // after its thread has ended.
    identity->stop();
    listener.join();
    identity.reset();
    server.reset();
  }

  static inline std::unique_ptr<LocalServer> server;
  static inline std::unique_ptr<httplib::SSLServer> identity;
  static inline std::thread listener;
  static inline std::unique_ptr<TempFolder> settings;
};

}  // namespace

TEST_F(LowerCaseIdentity, TokenIsCapturedWhateverTheCaseOfItsHeaderName) {
  HWOcrClientToken client;
  const LocalCloudAccount& a = server->cloudAccount();
  client.set_credentials(a.userName, a.password, a.domainName, a.region);
  // Keeps what get_token() prints out of the test's output; the captured text is dropped.
  testing::internal::CaptureStdout();
  client.get_token();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(client.token(), "Lower-Case-Token");
}
