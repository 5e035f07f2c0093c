/*
 * Runs the tests around one shared server, which the environment starts before the first test and
 * deletes after the last one; tests reach it through SharedServer().
 */
#include "tests/services/cloud_service.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "tests/support/file_bytes.h"

namespace {

LocalServer* g_sharedServer = nullptr;

class SharedServerEnvironment : public testing::Environment {
 public:
  void SetUp() override { g_sharedServer = new LocalServer(); }
  void TearDown() override {
    delete g_sharedServer;
    g_sharedServer = nullptr;
  }
};

}  // namespace

LocalServer& SharedServer() {
  // Reached before SetUp, after TearDown, or when the server's constructor threw and left the
  // pointer null.
  if (!g_sharedServer) throw std::runtime_error("the shared server did not start");
  return *g_sharedServer;
}

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);  // raw connections write on after the server has hung up
  curl_global_init(CURL_GLOBAL_DEFAULT);
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new SharedServerEnvironment);
  int result = RUN_ALL_TESTS();
  // Comes after RUN_ALL_TESTS, which has by then torn down the shared server.
  curl_global_cleanup();
  return result;
}
