#pragma once
// One real server for the whole test program, and a private world for the client: its own home,
// data, configuration and runtime folders and registry, and a program folder whose "PelornOCR"
// carries this build's version. The client's process-wide values are formed once, after the
// settings point at the server and before any test runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/local_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/file_bytes.h"

class ClientWorld : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

  static LocalServer& Server() { return *s_server; }
  // The folder of the client's programs, "/"-terminated.
  static std::wstring ProgramFolder();

 private:
  static inline std::unique_ptr<TempFolder> s_home;
  static inline std::unique_ptr<LocalServer> s_server;
};

// Replaces the file's bytes in place, keeping its mode.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);
// The permission bits of a file; 0 when it is missing.
unsigned ModeOf(const std::filesystem::path& path);
