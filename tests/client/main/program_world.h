#pragma once
// The world of the desktop tests of the real PelornOCR program, on the test's own Xvfb: a private
// home (programs, Desktop, pictures), a window manager, a real pelornocr-server, the program copied
// into a folder of its own (so no companion program starts) and a saved sign-in of the server's
// demo account written by the client's own code. Register it once per test program:
// ::testing::AddGlobalTestEnvironment(new ProgramWorld("name")), after the XvfbEnvironment.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <string>

#include "tests/support/local_server.h"

class ProgramWorld : public ::testing::Environment {
 public:
  explicit ProgramWorld(std::string name) : m_name(std::move(name)) {}
  void SetUp() override;
  void TearDown() override;

  static const std::filesystem::path& Home();
  static const std::filesystem::path& Program();

 private:
  std::string m_name;
};
