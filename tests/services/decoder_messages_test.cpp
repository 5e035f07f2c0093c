// Damaged pictures are answered as undecodable without the decoders writing to the server's
// standard error, and every picture format the service takes is still read.
#include <gtest/gtest.h>

#include <tuple>

#include "kit/image/image.h"
#include "tests/services/cloud_service.h"
#include "tests/support/text_picture.h"

namespace {

// A JPEG of a rendered line whose first quantisation table claims index 8 (at most 3 exist).
std::string JpegWithBadTable(const std::filesystem::path& folder) {
  Image image;
  if (!RenderTextPicture(folder / "line.png", {"Hello"}) || !image.Load(folder / "line.png") ||
      !image.IncreaseBpp24() || !image.SaveJpeg(folder / "line.jpg")) {
    return {};
  }
  std::string bytes = ReadFileBytes(folder / "line.jpg");
  std::size_t table = bytes.find("\xFF\xDB");
  if (table == std::string::npos || table + 4 >= bytes.size()) return {};
  bytes[table + 4] = 8;  // after the marker and the two length bytes: precision and index
  return bytes;
}

TEST(DecoderMessagesTest, DamagedPicturesLeaveNoDecoderLinesOnStandardError) {
  TempFolder folder;
  const std::filesystem::path errors = folder.path() / "server-stderr.txt";
  ASSERT_TRUE(RenderTextPicture(folder.path() / "whole.png", {"Hello World"}));
  const std::string png = ReadFileBytes(folder.path() / "whole.png");
  const std::string badJpeg = JpegWithBadTable(folder.path());
  ASSERT_FALSE(badJpeg.empty());
  {
    LocalServer server({}, {}, errors);
    CloudClient client(server);
    const std::string token = client.Token();
    ASSERT_FALSE(token.empty());
    const std::pair<std::string, std::string> cases[] = {
        {"PNG cut in half", png.substr(0, png.size() / 2)},
        {"PNG cut after its header", png.substr(0, 60)},
        {"JPEG with a bad table", badJpeg},
    };
    for (const auto& [what, picture] : cases) {
      HttpsReply reply = client.Recognize(token, ImageRequestBody(picture));
      EXPECT_EQ(reply.status, 400) << what << ": " << reply.body;
      EXPECT_NE(reply.body.find("cannot be decoded"), std::string::npos) << what << reply.body;
    }
    EXPECT_EQ(server.Stop(), 0);
  }
  EXPECT_EQ(ReadFileBytes(errors), "");
}

TEST(DecoderMessagesTest, EveryTakenFormatIsRecognised) {
  TempFolder folder;
  const std::filesystem::path source = folder.path() / "source.png";
  ASSERT_TRUE(RenderTextPicture(source, {"Hello World"}));
  Image colour, grey;
  ASSERT_TRUE(colour.Load(source) && colour.IncreaseBpp24());
  ASSERT_TRUE(grey.Load(source) && grey.ConvertToGray8());
  // GIF keeps at most 8 bits per pixel, the others are saved in colour.
  const std::tuple<const char*, FREE_IMAGE_FORMAT, const Image*> formats[] = {
      {"picture.png", FIF_PNG, &colour},   {"picture.jpg", FIF_JPEG, &colour},
      {"picture.bmp", FIF_BMP, &colour},   {"picture.gif", FIF_GIF, &grey},
      {"picture.tif", FIF_TIFF, &colour},  {"picture.ppm", FIF_PPMRAW, &colour},
      {"picture.webp", FIF_WEBP, &colour}, {"picture.jp2", FIF_JP2, &colour},
  };
  CloudClient client(SharedServer());
  const std::string token = client.Token();
  for (const auto& [name, format, image] : formats) {
    const std::filesystem::path path = folder.path() / name;
    ASSERT_TRUE(FreeImage_Save(format, image->Bitmap(), path.c_str(), 0)) << name;
    HttpsReply reply = client.Recognize(token, ImageRequestBody(ReadFileBytes(path)));
    ASSERT_EQ(reply.status, 200) << name << ": " << reply.body;
    EXPECT_EQ(WordsOf(reply), std::vector<std::string>{"Hello World"}) << name << reply.body;
  }
}

}  // namespace
