/*
 * Writes small files into a temporary folder and checks how CheckPictureFile sorts them into
 * usable, unsupported and damaged. The extension decides whether a file is supported, and the
 * leading bytes decide whether it is damaged. Paths that are not readable regular files must give
 * an answer without blocking.
 */
#include "client/tasks/picture_check.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <filesystem>
#include <fstream>

#include "kit/win/encoding.h"

namespace {

class PictureCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/picture-check-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::wstring File(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the check opens the file.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
    return Utf8ToWide(dir_ + "/" + name);
  }

  std::string dir_;
};

TEST_F(PictureCheckTest, SignaturesAndExtensions) {
  // The length is given because the text contains zero bytes: eight signature bytes and two zeros
  // make 10.
  const std::string png("\x89PNG\r\n\x1A\n\0\0", 10);
  // JPEG bytes named notes.txt are unsupported, while the same bytes named jpeg-inside.png pass:
  // the signature must be a known one but need not match the extension. Letter case in the
  // extension is ignored.
  const struct {
    const char* name;
    std::string bytes;
    PictureCheck expected;
  } cases[] = {
      {"photo.JPG", "\xFF\xD8\xFF\xE0 rest", PictureCheck::kOk},
      {"a.jpeg", "\xFF\xD8", PictureCheck::kOk},
      {"a.bmp", "BM....", PictureCheck::kOk},
      {"a.png", png, PictureCheck::kOk},
      {"a.gif", "GIF87a...", PictureCheck::kOk},
      {"b.GIF", "GIF89a...", PictureCheck::kOk},
      {"a.tif", "II*\0", PictureCheck::kOk},
      {"a.TIFF", "MM\0*", PictureCheck::kOk},
      {"jpeg-inside.png", "\xFF\xD8\xFF", PictureCheck::kOk},
      {"notes.txt", "\xFF\xD8\xFF", PictureCheck::kUnsupported},
      {"noextension", "\xFF\xD8\xFF", PictureCheck::kUnsupported},
      {"a.webp", "RIFF", PictureCheck::kUnsupported},
      {"other.png", "hello there", PictureCheck::kDamaged},
      {"short.png", "\x89PN", PictureCheck::kDamaged},
      {"gif-ish.gif", "GIF88a", PictureCheck::kDamaged},
      {"empty.jpg", "", PictureCheck::kDamaged},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckPictureFile(File(c.name, c.bytes)), c.expected) << c.name;
}

TEST_F(PictureCheckTest, UnreadableFiles) {
  EXPECT_EQ(CheckPictureFile(Utf8ToWide(dir_ + "/missing.png")), PictureCheck::kDamaged);
  std::filesystem::create_directory(dir_ + "/folder.png");
  EXPECT_EQ(CheckPictureFile(Utf8ToWide(dir_ + "/folder.png")), PictureCheck::kDamaged);
  // A FIFO is answered at once (opening it for reading would wait for a writer).
  ASSERT_EQ(mkfifo((dir_ + "/pipe.png").c_str(), 0600), 0);
  auto check = std::async(std::launch::async,
                          [&] { return CheckPictureFile(Utf8ToWide(dir_ + "/pipe.png")); });
  if (check.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "the check waits on a FIFO";
    // Opening the write end releases a reader stuck in open, and closing it gives that reader end
    // of file. Without this, check.get() would hang after the failure is reported.
    close(open((dir_ + "/pipe.png").c_str(), O_WRONLY | O_NONBLOCK));
  }
  EXPECT_EQ(check.get(), PictureCheck::kDamaged);
  // The device supplies bytes without end, so reading until the end of the file would never
  // finish.
  std::filesystem::create_symlink("/dev/zero", dir_ + "/device.jpg");
  EXPECT_EQ(CheckPictureFile(Utf8ToWide(dir_ + "/device.jpg")), PictureCheck::kDamaged);
  // Root can read files whatever their mode, so the case proves something only for other users.
  // The content has a JPEG signature, leaving the permissions as the cause of the result.
  if (geteuid() != 0) {
    const std::wstring locked = File("locked.png", "\xFF\xD8");
    std::filesystem::permissions(dir_ + "/locked.png", std::filesystem::perms::none);
    EXPECT_EQ(CheckPictureFile(locked), PictureCheck::kDamaged);
  }
}

}  // namespace
