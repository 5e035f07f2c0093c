/*
 * Shares the pictures between two sending threads that use one server and one token, and stores
 * each answer at its picture's index, so the result keeps the order of the input whichever request
 * ends first.
 */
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
    // One thread takes the even indices and the other the odd ones, so no element has two writers
    // and no lock is needed.
    senders.emplace_back([&, first] {
      for (std::size_t i = first; i < pictures.size(); i += 2) {
        HttpsReply reply = client.Recognize(token, ImageRequestBody(pictures[i]));
        EXPECT_EQ(reply.status, 200) << engine << " picture " << i << ": " << reply.body;
        if (reply.status == 200) read[i] = WordsOf(reply);
      }
    });
  }
  // Joins both threads, since the vector must not be returned while they still write to it.
  senders.clear();
  return read;
}
