#include "services/server_options.h"

#include <gtest/gtest.h>

TEST(ServerOptionsTest, ReadsDataPortAndTokenLifetime) {
  std::string error;
  auto options =
      ParseServerOptions({"--port", "8443", "--data", "/tmp/x", "--token-ttl", "5"}, error);
  ASSERT_TRUE(options.has_value()) << error;
  EXPECT_EQ(options->dataFolder, "/tmp/x");
  EXPECT_EQ(options->port, 8443);
  EXPECT_EQ(options->tokenTtl, std::chrono::seconds(5));

  options = ParseServerOptions({"--data", "d"}, error);
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(options->port, 0);
  EXPECT_EQ(options->tokenTtl, std::chrono::hours(24));
}

TEST(ServerOptionsTest, RefusesBadCommandLines) {
  const std::vector<std::string> lines[] = {
      {},
      {"--data"},
      {"--port", "0"},
      {"--data", "d", "--port", "65536"},
      {"--data", "d", "--port", "-1"},
      {"--data", "d", "--port", "12x"},
      {"--data", "d", "--token-ttl", "0"},
      {"--data", "d", "--verbose", "1"},
      {"--data", "d", "extra"},
  };
  for (const auto& args : lines) {
    std::string error;
    EXPECT_FALSE(ParseServerOptions(args, error).has_value());
    EXPECT_FALSE(error.empty());
  }
}
