/*
 * Checks the steps that get a picture ready: telling its format from its name, reading its size as
 * text, converting it to JPEG and cutting a region out of a surface. Input pictures are written by
 * the fixtures into a temporary folder that is removed after each test. Converted files are
 * checked by their JPEG frame header, and failures by the result and the missing output file.
 */
#include "client/imaging/picture_prep.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "client/imaging/picture_format.h"
#include "kit/win/encoding.h"
#include "tests/kit/image/picture_fixtures.h"

namespace {

class PicturePrepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/picture-prep-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::wstring WPath(const std::string& name) const { return Utf8ToWide(Path(name)); }

  std::string dir_;
};

std::uint32_t Red(int, int) { return 0xDD2222; }

TEST(ImageFormatFromExtensionTest, MapsExtensionsWithoutCase) {
  // An unknown or missing extension gives 0. Just the part after the last dot of the file name
  // counts: x.tar.png is a PNG, while the dot in dir.png/x belongs to the folder.
  const std::pair<const wchar_t*, int> cases[] = {
      {L"a.bmp", 1},       {L"a.GIF", 2},  {L"a.jpg", 3},   {L"a.JpEg", 3}, {L"a.png", 4},
      {L"a.ico", 5},       {L"a.tiff", 6}, {L"a.tga", 7},   {L"a.pcx", 8},  {L"a.wbmp", 9},
      {L"a.emf", 10},      {L"a.j2k", 11}, {L"a.j2c", 12},  {L"a.pgx", 13}, {L"a.ppm", 14},
      {L"a.ras", 15},      {L"a.jbg", 16}, {L"a.jng", 17},  {L"a.ska", 18}, {L"a.raw", 19},
      {L"photo.webp", 0},  {L"noext", 0},  {L"dir.png/x", 0}, {L"x.tar.png", 4}, {L"", 0},
  };
  for (const auto& [path, id] : cases) EXPECT_EQ(ImageFormatFromExtension(path), id) << path;
}

TEST_F(PicturePrepTest, SizeTextOfGoodDamagedAndMissingFiles) {
  ASSERT_TRUE(fixtures::SaveRgb(Path("a.png"), FIF_PNG, 192, 108, Red));
  // The file begins with the JPEG start marker and then breaks off into plain text, so it looks
  // like a JPEG but has no size to read.
  fixtures::WriteBytes(Path("bad.jpg"), "\xFF\xD8 this is not the rest of a JPEG file");
  EXPECT_EQ(GetPictureSizeText(WPath("a.png")), L"192*108");
  EXPECT_EQ(GetPictureSizeText(WPath("bad.jpg")), L"");
  EXPECT_EQ(GetPictureSizeText(WPath("missing.png")), L"");
  EXPECT_EQ(GetPictureSizeText(L""), L"");
}

TEST_F(PicturePrepTest, JpegDepthFollowsThePicture) {
  ASSERT_TRUE(fixtures::SavePalette(Path("grey.png"), FIF_PNG, true));
  ASSERT_TRUE(fixtures::SavePalette(Path("colours.gif"), FIF_GIF, false));
  ASSERT_TRUE(fixtures::SaveRgb(Path("rgb.bmp"), FIF_BMP, 33, 17, Red));
  ASSERT_TRUE(fixtures::SaveTransparentPng(Path("ink.png")));
  ASSERT_TRUE(fixtures::SaveOpaqueBmp32(Path("opaque32.bmp")));
  // The number is the count of colour components in the JPEG: one for the grey palette, three for
  // the others, including those with a palette or 32 bits a pixel.
  const std::pair<const char*, int> cases[] = {{"grey.png", 1},
                                               {"colours.gif", 3},
                                               {"rgb.bmp", 3},
                                               {"ink.png", 3},
                                               {"opaque32.bmp", 3}};
  for (const auto& [name, components] : cases) {
    ASSERT_TRUE(ConvertPictureToJpeg(100, WPath(name), WPath("out.jpg"))) << name;
    const fixtures::JpegFrame frame = fixtures::ReadJpegFrame(Path("out.jpg"));
    // 0xC0 marks a baseline frame; a progressive JPEG would have 0xC2 here.
    EXPECT_EQ(frame.marker, 0xC0) << name;
    EXPECT_EQ(frame.components, components) << name;
    EXPECT_FALSE(fixtures::IsBlank(Path("out.jpg"))) << name;
  }
  // Each pass writes over out.jpg, so this is the width of the last picture, opaque32.bmp.
  EXPECT_EQ(fixtures::ReadJpegFrame(Path("out.jpg")).width, 8);
}

TEST_F(PicturePrepTest, ConversionFailuresAndEmptySource) {
  fixtures::WriteBytes(Path("bad.png"), "\x89PNG\r\n\x1A\n broken");
  EXPECT_FALSE(ConvertPictureToJpeg(100, WPath("bad.png"), WPath("out.jpg")));
  EXPECT_FALSE(ConvertPictureToJpeg(100, WPath("missing.png"), WPath("out.jpg")));
  // An empty source counts as success with nothing to do. The next check shows that neither this
  // call nor the two failures before it left a file.
  EXPECT_TRUE(ConvertPictureToJpeg(100, L"", WPath("out.jpg")));
  EXPECT_FALSE(std::filesystem::exists(Path("out.jpg")));
  ASSERT_TRUE(fixtures::SaveRgb(Path("a.png"), FIF_PNG, 8, 8, Red));
  // Folders missing from the output path are not created, so a good picture still fails.
  EXPECT_FALSE(ConvertPictureToJpeg(100, WPath("a.png"), WPath("no/such/folder/out.jpg")));
  // Headers claiming billions of pixels are refused before any pixel is decoded.
  for (const std::string name : {"bmp-claims-67-million-rows", "gif-frame-claims-4-gigapixels"}) {
    const std::string corpus = std::string(PELORN_SOURCE_DIR) + "/tests/fuzz/corpus/picture_fuzz/";
    // The first byte of the corpus file is dropped; the picture data starts after it.
    fixtures::WriteBytes(Path("huge"), ReadFileBytes(corpus + name).substr(1));
    EXPECT_FALSE(ConvertPictureToJpeg(100, WPath("huge"), WPath("out.jpg"))) << name;
  }
}

TEST_F(PicturePrepTest, SavesASurfaceRegion) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 30);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  // The right and bottom edges are not part of the region: 25 - 5 gives 20 pixels across and 20 -
  // 10 gives 10 down.
  EXPECT_TRUE(SaveBitmapRegionAsJpeg(surface, {5, 10, 25, 20}, WPath("cut.jpg")));
  const fixtures::JpegFrame frame = fixtures::ReadJpegFrame(Path("cut.jpg"));
  EXPECT_EQ(frame.width, 20);
  EXPECT_EQ(frame.height, 10);
  // The region begins at 50 on a surface 40 pixels wide, so nothing of it lies on the picture and
  // no file is written.
  EXPECT_FALSE(SaveBitmapRegionAsJpeg(surface, {50, 0, 60, 10}, WPath("none.jpg")));
  EXPECT_FALSE(SaveBitmapRegionAsJpeg(nullptr, {0, 0, 10, 10}, WPath("none.jpg")));
  EXPECT_FALSE(std::filesystem::exists(Path("none.jpg")));
  cairo_surface_destroy(surface);
}

}  // namespace
