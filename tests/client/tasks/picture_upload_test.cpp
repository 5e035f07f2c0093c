// Pictures as users have them through preparation and a real pelornocr-server: phone photos too
// large to send as they are, deep, transparent and CMYK pictures, several-page TIFFs, animated
// GIFs, pictures larger than any screen.
#include <gtest/gtest.h>

#include <FreeImage.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "client/imaging/picture_prep.h"
#include "client/imaging/upload_limits.h"
#include "client/net/http.h"
#include "client/net/ocr_client.h"
#include "client/tasks/picture_recognition.h"
#include "kit/image/image.h"
#include "kit/win/encoding.h"
#include "tests/support/local_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_pictures.h"
#include "tests/support/text_picture.h"

namespace {

namespace fs = std::filesystem;

// The server and the sign-in are shared by the whole suite, since starting them for each test
// would be slow. Pictures and prepared files go into a new folder for each test, so checks for
// leftovers see only that test's files.
class PictureUploadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Tesseract takes large pictures in its stride where PP-OCR would need longer than the
    // client waits.
    server_ = new LocalServer({}, {"--engine", "tesseract"});
    // Set before any client call, so the settings in force from the start are those of the local
    // server.
    setenv("PELORN_SETTINGS", server_->settingsFile().c_str(), 1);
    HttpGlobalInit();
    const LocalCloudAccount& account = server_->cloudAccount();
    OcrSignIn(Utf8ToWide(account.userName), Utf8ToWide(account.password), Utf8ToWide(account.domainName),
              Utf8ToWide(account.region));
  }
  static void TearDownTestSuite() {
    // The client's HTTP side is shut down while the server still exists.
    HttpGlobalCleanup();
    delete server_;
  }
  void SetUp() override {
    // The suite setup does not check the sign-in. An empty token means it failed, and stopping
    // here is clearer than a failed recognition later.
    ASSERT_FALSE(g_ocrClient.token().empty());
    folder_ = std::make_unique<TempFolder>("picture-upload");
  }

  fs::path Text(const std::string& name, const std::vector<std::string>& lines) {
    const fs::path path = folder_->path() / name;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(RenderTextPicture(path, lines, {.minWidth = 300, .minHeight = 120}));
    return path;
  }
  // The target path handed to preparation. Both direct preparation and Recognise use it, so a test
  // that prepares by hand removes the result before recognising.
  std::wstring Prepared() const { return Utf8ToWide((folder_->path() / "prepared.jpg").string()); }
  // Takes the whole path, from preparing the picture to the server's answer, unlike the direct
  // PrepareForUpload calls that let a test measure the prepared file.
  RecognitionOutcome Recognise(const fs::path& picture) {
    return RecognizeDocument({}, Utf8ToWide(picture.string()), Prepared()).outcome;
  }
  // Pixel size of a prepared file.
  static std::pair<int, int> SizeOf(const std::wstring& path) {
    // Must run before RemovePreparedFiles, while the file is still there.
    Image image;
    EXPECT_TRUE(image.LoadHeader(WideToAnsi(path)));
    return {image.Width(), image.Height()};
  }

  static LocalServer* server_;
  std::unique_ptr<TempFolder> folder_;
};

LocalServer* PictureUploadTest::server_ = nullptr;

TEST_F(PictureUploadTest, PhonePhotosTooLargeToSendAreRecognised) {
  struct Case {
    const char* name;
    int width, height, font, grain, quality;
  };
  // The two photos strain different limits: the first has strong grain and high quality, which
  // make for a large file, and the second has 8000 x 6000, or 48 million, pixels.
  for (const Case& c : {Case{"12mp.jpg", 4000, 3000, 150, 40, 97}, Case{"48mp.jpg", 8000, 6000, 300, 12, 90}}) {
    SCOPED_TRACE(c.name);
    const fs::path photo = folder_->path() / c.name;
    ASSERT_TRUE(
        testpictures::PhonePhoto(photo, c.width, c.height, {"Phone Photo", "Grain Everywhere"}, c.font, c.grain, c.quality));
    // Guards the test itself: a photo within both limits would prove nothing about shrinking.
    // Either excess is enough. The cast widens the product before it is multiplied.
    EXPECT_TRUE(UploadTextBytes(fs::file_size(photo)) > kUploadMaxTextBytes ||
                static_cast<long long>(c.width) * c.height > kUploadMaxPixels)
        << "too large to send as it is";

    const PreparedUpload prepared = PrepareForUpload(Utf8ToWide(photo.string()), Prepared());
    ASSERT_EQ(prepared.status, PrepareStatus::kReady);
    ASSERT_EQ(prepared.files.size(), 1u);
    EXPECT_LE(UploadTextBytes(fs::file_size(WideToAnsi(prepared.files[0]))), kUploadMaxTextBytes);
    const auto [width, height] = SizeOf(prepared.files[0]);
    EXPECT_LE(static_cast<long long>(width) * height, kUploadMaxPixels);
    // Both photos are 4:3, so scaling must shrink width and height by the same factor, give or
    // take rounding.
    EXPECT_NEAR(static_cast<double>(width) / height, 4.0 / 3.0, 0.01);
    RemovePreparedFiles(prepared);

    const RecognitionOutcome outcome = Recognise(photo);
    EXPECT_EQ(outcome.failure, FailureReason::kNone);
    EXPECT_EQ(outcome.text, "Phone Photo\r\nGrain Everywhere");
  }
  // Covers the files made inside Recognise, since the ones prepared by hand were removed in the
  // loop.
  EXPECT_FALSE(fs::exists(WideToAnsi(Prepared()))) << "nothing is left behind";
}

TEST_F(PictureUploadTest, AJpegThatFitsIsSentAsItIs) {
  const fs::path photo = folder_->path() / "small.jpg";
  ASSERT_TRUE(testpictures::PhonePhoto(photo, 800, 300, {"As It Is"}, 60, 4, 90));
  const PreparedUpload prepared = PrepareForUpload(Utf8ToWide(photo.string()), Prepared());
  ASSERT_EQ(prepared.status, PrepareStatus::kReady);
  std::ifstream a(photo, std::ios::binary), b(WideToAnsi(prepared.files[0]), std::ios::binary);
  // With an end given for both streams, a difference in length fails as well as a difference in
  // bytes. Equal content shows that the JPEG was not encoded again.
  EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(a), {}, std::istreambuf_iterator<char>(b), {}));
  RemovePreparedFiles(prepared);
}

TEST_F(PictureUploadTest, DeepTransparentAndCmykPicturesAreRecognised) {
  const fs::path text = Text("source.png", {"Deep Colours"});
  // Converted receives only the two paths, so these names also choose the depth and colour layout
  // of the picture.
  for (const char* name : {"rgba16.png", "rgb16.tif", "cmyk.jpg"}) {
    SCOPED_TRACE(name);
    const fs::path picture = folder_->path() / name;
    ASSERT_TRUE(testpictures::Converted(text, picture));
    const RecognitionOutcome outcome = Recognise(picture);
    EXPECT_EQ(outcome.failure, FailureReason::kNone);
    EXPECT_EQ(outcome.text, "Deep Colours");
  }
}

TEST_F(PictureUploadTest, PagesOfATiffInOrderAndTheFirstFrameOfAGif) {
  const std::vector<fs::path> pages = {Text("one.png", {"First Page"}), Text("two.png", {"Second Page"})};
  const fs::path tiff = folder_->path() / "two pages.TIFF";
  ASSERT_TRUE(testpictures::MultiPage(pages, tiff));
  RecognitionOutcome outcome = Recognise(tiff);
  EXPECT_EQ(outcome.failure, FailureReason::kNone);
  // Pages are separated by a blank line, whereas lines within a page are separated by a single
  // line break.
  EXPECT_EQ(outcome.text, "First Page\r\n\r\nSecond Page");
  // The second page has a prepared file of its own, which must be gone as well.
  EXPECT_FALSE(fs::exists(folder_->path() / "prepared-2.jpg"));

  const fs::path gif = folder_->path() / "moving.gif";
  ASSERT_TRUE(testpictures::MultiPage(pages, gif));
  // The GIF holds the same two pictures as the TIFF but gives one file and sets firstFrameOnly,
  // which lets a caller know that the rest was left out.
  const PreparedUpload prepared = PrepareForUpload(Utf8ToWide(gif.string()), Prepared());
  EXPECT_TRUE(prepared.firstFrameOnly);
  EXPECT_EQ(prepared.files.size(), 1u);
  RemovePreparedFiles(prepared);
  outcome = Recognise(gif);
  EXPECT_EQ(outcome.text, "First Page");
  EXPECT_TRUE(outcome.firstFrameOnly);
  // Several pages alone must not set the flag; the TIFF is read in full.
  EXPECT_FALSE(Recognise(tiff).firstFrameOnly);
}

TEST_F(PictureUploadTest, PicturesLargerThanAnyScreenAreScaledToTheLimit) {
  struct Case {
    const char* name;
    int width, height;
  };
  // The square has 400 million pixels. The strip has 32 million but a ratio of 50, so it shows
  // whether extreme shapes survive scaling.
  for (const Case& c : {Case{"square.png", 20000, 20000}, Case{"strip.png", 40000, 800}}) {
    SCOPED_TRACE(c.name);
    const fs::path picture = folder_->path() / c.name;
    ASSERT_TRUE(testpictures::HugePng(picture, c.width, c.height));
    const PreparedUpload prepared = PrepareForUpload(Utf8ToWide(picture.string()), Prepared());
    ASSERT_EQ(prepared.status, PrepareStatus::kReady);
    const auto [width, height] = SizeOf(prepared.files[0]);
    EXPECT_LE(static_cast<long long>(width) * height, kUploadMaxPixels);
    // For the strip, 0.05 on a ratio of 50 is one part in a thousand, so the short side must be
    // rounded closely. For the square it allows five percent.
    EXPECT_NEAR(static_cast<double>(width) / height, static_cast<double>(c.width) / c.height, 0.05);
    RemovePreparedFiles(prepared);
  }
}

TEST_F(PictureUploadTest, WhatTheDecoderCannotHoldIsTooLargeAndNothingIsSent) {
  // A PNG header claiming 40000 x 40000: more than the decoder takes, refused before decoding.
  const fs::path picture = folder_->path() / "claims.png";
  ASSERT_TRUE(testpictures::ClaimingPng(picture, 40000, 40000));
  const RecognitionOutcome outcome = Recognise(picture);
  // The claimed 1.6 billion pixels are four times those of the square accepted above. The reason
  // must be the size, not a damaged file, although the picture could not be decoded.
  EXPECT_EQ(outcome.failure, FailureReason::kTooLarge);
  // A refusal must not leave a partly prepared file behind.
  EXPECT_FALSE(fs::exists(WideToAnsi(Prepared())));
}

}  // namespace
