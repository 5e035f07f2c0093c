#pragma once
// One local server for the whole test program; the client's settings point at it before any
// client code reads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/local_server.h"

class ServerEnvironment : public ::testing::Environment {
 public:
  explicit ServerEnvironment(std::vector<std::string> args = {}) : m_args(std::move(args)) {}
  void SetUp() override {
    server = std::make_unique<LocalServer>(std::filesystem::path(), m_args);
    setenv("PELORN_SETTINGS", server->settingsFile().c_str(), 1);
  }
  void TearDown() override { server.reset(); }

  static inline std::unique_ptr<LocalServer> server;

 private:
  std::vector<std::string> m_args;
};
