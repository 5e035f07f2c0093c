/*
 * Checks how a list of command-line words becomes a set of server options or a refusal with a
 * message. ParseServerOptions returns an optional and fills error when it is empty, so the tests
 * check for a value before reading fields and print the error if it is missing. The tests cover
 * given values, the defaults that apply without them, and lines that must be refused. Several
 * settings are themselves optional, which keeps "not given" apart from a given zero.
 */
#include "services/app/server_options.h"

#include <gtest/gtest.h>

TEST(ServerOptionsTest, ReadsEveryOption) {
  std::string error;
  auto options = ParseServerOptions({"--port", "8443", "--data", "/tmp/x", "--token-ttl", "5",
                                     "--allow-private-urls", "--recognition-timeout", "3", "--engine", "tesseract",
                                     "--publish-sample-release"},
                                    error);
  ASSERT_TRUE(options.has_value()) << error;
  EXPECT_EQ(options->dataFolder, "/tmp/x");
  EXPECT_EQ(options->port, 8443);
  EXPECT_EQ(options->tokenTtl, std::chrono::seconds(5));
  EXPECT_EQ(options->recognitionTimeout, std::chrono::seconds(3));
  EXPECT_TRUE(options->allowPrivateUrls);
  EXPECT_EQ(options->engine, EngineKind::kTesseract);
  EXPECT_TRUE(options->publishSampleRelease);
  EXPECT_EQ(ParseServerOptions({"--engine", "ppocr", "--data", "d"}, error)->engine,
            EngineKind::kPpocr);

  options = ParseServerOptions({"--data", "d"}, error);
  ASSERT_TRUE(options.has_value());
  // An absent port differs from port 0: absent means the port kept in the data folder, while 0
  // asks for a free one.
  EXPECT_FALSE(options->port.has_value()) << "the kept port";
  EXPECT_EQ(options->tokenTtl, std::chrono::hours(24));
  EXPECT_EQ(options->recognitionTimeout, std::chrono::seconds(15));
  EXPECT_FALSE(options->allowPrivateUrls);
  EXPECT_FALSE(options->publishSampleRelease);
  EXPECT_FALSE(options->engine.has_value());
  EXPECT_TRUE(options->database.empty());
  EXPECT_EQ(options->listenAddress, "127.0.0.1");
  // Here 0 stands for "not given". An explicit --public-port 0 is refused below, so the two cannot
  // be confused.
  EXPECT_EQ(options->publicPort, 0);
  EXPECT_EQ(options->drainTime, std::chrono::seconds(0));
}

TEST(ServerOptionsTest, ReadsTheReplicaOptions) {
  std::string error;
  auto options = ParseServerOptions(
      {"--data", "d", "--database", "postgresql://pelorn@/pelorn?host=/run/pg", "--replica", "r2",
       "--listen", "0.0.0.0", "--public-port", "18443", "--drain-time", "3"},
      error);
  ASSERT_TRUE(options.has_value()) << error;
  EXPECT_EQ(options->database, "postgresql://pelorn@/pelorn?host=/run/pg");
  EXPECT_EQ(options->replica, "r2");
  EXPECT_EQ(options->listenAddress, "0.0.0.0");
  EXPECT_EQ(options->publicPort, 18443);
  EXPECT_EQ(options->drainTime, std::chrono::seconds(3));
}

TEST(ServerOptionsTest, ReadsTheQueueBoundsAndPpocrsThreadsAndLeavesThemToTheMachineWithout) {
  std::string error;
  auto options = ParseServerOptions({"--data", "d", "--recognitions", "3", "--queue-length", "0",
                                     "--queue-megapixels", "50", "--recognition-threads", "2"},
                                    error);
  ASSERT_TRUE(options.has_value()) << error;
  EXPECT_EQ(options->recognitions, 3u);
  // Zero is a valid queue length and must arrive as a present value, not as an absent one.
  EXPECT_EQ(options->queueLength, 0u);
  EXPECT_EQ(options->queueMegapixels, 50);
  EXPECT_EQ(options->recognitionThreads, 2);
  options = ParseServerOptions({"--data", "d"}, error);
  ASSERT_TRUE(options.has_value());
  // In a condition an optional tests whether it holds a value, not what the value is, so even a
  // default of 0 filled in by the parser would fail here.
  EXPECT_FALSE(options->recognitions || options->queueLength || options->queueMegapixels ||
               options->recognitionThreads);
}

TEST(ServerOptionsTest, RefusesBadCommandLines) {
  // The first three lines lack a usable --data, so {"--port", "0"} is refused for that and not for
  // the zero. The others begin with a valid "--data d", which leaves the rest as the reason.
  // Numbers are tried just past a bound (65536 for a port), below it, and with trailing characters
  // ("12x", "4M"). Engine names are case-sensitive, and a database must be more than a file name.
  const std::vector<std::string> lines[] = {
      {},
      {"--data"},
      {"--port", "0"},
      {"--data", "d", "--port", "65536"},
      {"--data", "d", "--port", "-1"},
      {"--data", "d", "--port", "12x"},
      {"--data", "d", "--token-ttl", "0"},
      {"--data", "d", "--recognition-timeout", "0"},
      {"--data", "d", "--recognition-timeout"},
      {"--data", "d", "--verbose", "1"},
      {"--data", "d", "extra"},
      {"--data", "d", "--engine"},
      {"--data", "d", "--engine", "PPOCR"},
      {"--data", "d", "--engine", "cuneiform"},
      {"--data", "d", "--database", "accounts.sqlite"},
      {"--data", "d", "--database"},
      {"--data", "d", "--replica", ""},
      {"--data", "d", "--public-port", "0"},
      {"--data", "d", "--drain-time", "-1"},
      {"--data", "d", "--drain-time", "601"},
      {"--data", "d", "--recognitions", "0"},
      {"--data", "d", "--recognitions"},
      {"--data", "d", "--queue-length", "-1"},
      {"--data", "d", "--queue-megapixels", "0"},
      {"--data", "d", "--queue-megapixels", "4M"},
      {"--data", "d", "--recognition-threads", "257"},
      {"--data", "d", "--recognition-threads"},
  };
  for (const auto& args : lines) {
    // Fresh for each line, so a message left by an earlier refusal cannot satisfy the check below.
    std::string error;
    EXPECT_FALSE(ParseServerOptions(args, error).has_value());
    EXPECT_FALSE(error.empty());
  }
}
