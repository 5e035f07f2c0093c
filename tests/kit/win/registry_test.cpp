/*
 * Checks a registry kept in ini files, one per hive, under a folder that an environment variable
 * names. Writing goes through RegistrySetString and reading through RegistryKey::Open and
 * QueryString, with the file on disk as the only link between them. The tests therefore also read
 * and prepare the files directly.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "kit/win/registry.h"

namespace fs = std::filesystem;

namespace {

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("kit_registry_" + std::to_string(getpid()));
    fs::remove_all(root);
    // Only the variable is set and the hives folder is left unmade, so the first write of a test
    // has to create it. It must be the variable that kOwner names, or the tests would work on
    // another root.
    setenv("PELORN_REGISTRY_ROOT", (root / "hives").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("PELORN_REGISTRY_ROOT");
    fs::remove_all(root);
  }
  fs::path root;
};

const RegistryOwner kOwner{L"PelornOCR", "PELORN_REGISTRY_ROOT"};
const wchar_t kKey[] = L"Software\\Vendor\\Uninstall\\Product";

}  // namespace

TEST_F(Registry, HivesAreSeparateFilesUnderTheRoot) {
  EXPECT_EQ(RegistryHivePath(kOwner, RegistryHive::kLocalMachine), (root / "hives" / "machine.ini").wstring());
  EXPECT_EQ(RegistryHivePath(kOwner, RegistryHive::kCurrentUser), (root / "hives" / "user.ini").wstring());
  ASSERT_TRUE(RegistrySetString(kOwner, RegistryHive::kCurrentUser, kKey, L"Name", L"user value"));
  // The key was written for the user alone, so the machine hive must not have it.
  EXPECT_FALSE(RegistryKey::Open(kOwner, RegistryHive::kLocalMachine, kKey));
  ASSERT_TRUE(RegistryKey::Open(kOwner, RegistryHive::kCurrentUser, kKey));
}

TEST_F(Registry, KeysAndNamesIgnoreCaseAndValuesKeepTheirText) {
  // Holds a semicolon, an equals sign, a backslash and characters outside ASCII. In an ini file
  // the first two mean something at other places, but inside a value they must stay as they are.
  const std::wstring value = L"/opt/产品 one/uninstall;x=1\\2";
  ASSERT_TRUE(RegistrySetString(kOwner, RegistryHive::kLocalMachine, kKey, L"UninstallString", value));
  ASSERT_TRUE(RegistrySetString(kOwner, RegistryHive::kLocalMachine, L"SOFTWARE\\vendor\\uninstall\\PRODUCT",
                                L"uninstallstring", L"/second"));
  auto key = RegistryKey::Open(kOwner, RegistryHive::kLocalMachine, L"software\\VENDOR\\Uninstall\\product");
  ASSERT_TRUE(key);
  // The second write used other spellings of the key and the name, yet it replaced the first value
  // instead of adding another.
  EXPECT_EQ(key->QueryString(L"UNINSTALLSTRING").value_or(L"missing"), L"/second");
  EXPECT_FALSE(key->QueryString(L"DisplayName"));
  ASSERT_TRUE(RegistrySetString(kOwner, RegistryHive::kLocalMachine, kKey, L"Other", value));
  EXPECT_EQ(RegistryKey::Open(kOwner, RegistryHive::kLocalMachine, kKey)->QueryString(L"other"), value);
}

TEST_F(Registry, MissingOddOrUnreadableHiveHasNoKeys) {
  EXPECT_FALSE(RegistryKey::Open(kOwner, RegistryHive::kLocalMachine, kKey));
  fs::create_directories(root / "hives");
  // A line that is not understood is skipped, and a write keeps it.
  std::ofstream(root / "hives" / "machine.ini") << "\x01\x02 not [ an ini file\n";
  EXPECT_FALSE(RegistryKey::Open(kOwner, RegistryHive::kLocalMachine, kKey));
  ASSERT_TRUE(RegistrySetString(kOwner, RegistryHive::kLocalMachine, kKey, L"Name", L"v"));
  std::ifstream in(root / "hives" / "machine.ini");
  // The whole key path becomes one section name, backslashes included, and is appended after the
  // line that was not understood.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "\x01\x02 not [ an ini file\n[Software\\Vendor\\Uninstall\\Product]\nName=v\n");
  // A write never replaces a file it cannot read.
  fs::create_directories(root / "hives" / "user.ini");
  EXPECT_FALSE(RegistryKey::Open(kOwner, RegistryHive::kCurrentUser, kKey));
  EXPECT_FALSE(RegistrySetString(kOwner, RegistryHive::kCurrentUser, kKey, L"Name", L"v"));
  EXPECT_TRUE(fs::is_directory(root / "hives" / "user.ini"));
}

TEST_F(Registry, UnwritableHiveIsReported) {
  fs::create_directories(root);
  // A plain file at the folder's place makes the write fail even for root, whom missing
  // permissions would not stop.
  std::ofstream(root / "hives") << "a file where the folder should be";
  EXPECT_FALSE(RegistrySetString(kOwner, RegistryHive::kLocalMachine, kKey, L"Name", L"v"));
}
