#include "tests/services/accuracy/server_reading.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <json/json.h>

#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/services/cloud_service.h"

std::vector<ReadLines> ReadByServer(const std::string& engine,
                                    const std::vector<std::string>& pictures) {
  // A loaded machine reads a page in far more than the usual deadline; the figures are what
  // matters here.
  LocalServer server({}, {"--engine", engine, "--recognition-timeout", "600"});
  CloudClient client(server);
  const std::string token = client.Token();
  std::vector<ReadLines> read(pictures.size());
  std::vector<std::jthread> senders;
  for (std::size_t first : {0, 1}) {
    senders.emplace_back([&, first] {
      for (std::size_t i = first; i < pictures.size(); i += 2) {
        HttpsReply reply = client.Recognize(token, ImageRequestBody(pictures[i]));
        EXPECT_EQ(reply.status, 200) << engine << " picture " << i << ": " << reply.body;
        if (reply.status == 200) read[i] = WordsOf(reply);
      }
    });
  }
  senders.clear();
  return read;
}

std::vector<ReadLines> ReadByBareLibrary(const std::vector<std::filesystem::path>& files) {
  std::string command = "node " PELORN_SOURCE_DIR "/tests/services/accuracy/bare_ppocr.mjs "
                        PELORN_BIN_DIR "/../share/pelornocr-server/ppocr";
  for (const auto& file : files) {
    gchar* quoted = g_shell_quote(file.c_str());
    command += std::string(" ") + quoted;
    g_free(quoted);
  }
  gchar* out = nullptr;
  gint status = 0;
  if (!g_spawn_command_line_sync(command.c_str(), &out, nullptr, &status, nullptr) ||
      status != 0) {
    g_free(out);
    throw std::runtime_error("the PP-OCR library did not run: " + command);
  }
  std::istringstream answers(out);
  g_free(out);
  std::vector<ReadLines> read;
  Json::Value lines;
  for (std::string answer; std::getline(answers, answer);) {
    std::istringstream in(answer);
    if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &lines, nullptr) ||
        !lines.isArray()) {
      throw std::runtime_error("the PP-OCR library answered " + answer);
    }
    read.emplace_back();
    for (const Json::Value& line : lines) read.back().push_back(line.asString());
  }
  if (read.size() != files.size()) throw std::runtime_error("the PP-OCR library missed pictures");
  return read;
}
