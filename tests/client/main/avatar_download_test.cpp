// The avatar download keeps the saved picture unless a 200 answer brings a picture.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "client/main/avatar_download.h"
#include "kit/win/encoding.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_picture.h"

namespace fs = std::filesystem;

namespace {

TEST(DownloadAvatar, ReplacesTheSavedPictureOnlyWithAPictureFromA200Answer) {
  const TempFolder folder("client-avatar");
  ASSERT_TRUE(RenderTextPicture(folder / "new.png", {"N"}));
  const std::string picture = ReadFileBytes(folder / "new.png");

  httplib::Server server;
  server.Get("/picture.png", [&](const httplib::Request&, httplib::Response& res) { res.set_content(picture, "image/png"); });
  // The 404 carries the very bytes that `/picture.png` serves, so the status alone must make the
  // download refuse them.
  server.Get("/gone.png", [&](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content(picture, "image/png");
  });
  // This is the reverse case: the status is 200 by default but the body is no picture, so checking
  // the status is not enough.
  server.Get("/page.png", [](const httplib::Request&, httplib::Response& res) { res.set_content("<html>busy</html>", "text/html"); });
  // Binding before the thread starts gives the port for the URLs; `listen_after_bind` then blocks,
  // hence its own thread.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string base = "http://127.0.0.1:" + std::to_string(port);

  const struct {
    std::string url;
    bool replaced;
  } cases[] = {
      {base + "/gone.png", false},
      {base + "/page.png", false},
      {"http://127.0.0.1:1/closed.png", false},
      {base + "/picture.png", true},
  };
  const fs::path saved = folder / "useravtar.png";
  for (const auto& c : cases) {
    // The temporary stream closes at the end of this statement, so the old bytes are on disk
    // before the download, and truncating resets what the previous case left.
    std::ofstream(saved, std::ios::binary | std::ios::trunc) << "the old avatar";
    EXPECT_EQ(DownloadAvatar(Utf8ToWide(c.url), Utf8ToWide(saved.string())), c.replaced) << c.url;
    EXPECT_EQ(ReadFileBytes(saved), c.replaced ? picture : "the old avatar") << c.url;
    // No case, failed or successful, may leave a `.part` file beside the picture.
    for (const auto& entry : fs::directory_iterator(folder.path()))
      EXPECT_NE(entry.path().extension(), ".part") << c.url << ": " << entry.path();
  }
  // `stop` makes `listen_after_bind` return so that `join` can finish; destroying a thread still
  // joinable would end the process.
  server.stop();
  serving.join();
}

}  // namespace
