/*
 * Exercises Image on small pictures that the fixtures write into a folder made for each test:
 * loading, depth conversion, JPEG saving, building from raw bits and cropping. Results are checked
 * through pixels read back from the FreeImage bitmap, or through the frame header of the saved
 * JPEG.
 */
#include "kit/image/image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/kit/image/picture_fixtures.h"

namespace {

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the pattern must be a writable array, not a pointer to
    // a literal.
    char pattern[] = "/tmp/kit-image-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
};

// Colours depend on the column alone: even columns get 0x1144EE, odd ones 0xCC2211.
std::uint32_t Stripes(int x, int) { return x % 2 ? 0xCC2211 : 0x1144EE; }

// Takes y from the top, while FreeImage counts rows from the bottom: in a picture 3 rows high, y =
// 0 reads row 2.
RGBQUAD PixelAt(const Image& image, int x, int y) {
  RGBQUAD colour{};
  FreeImage_GetPixelColor(image.Bitmap(), x, image.Height() - 1 - y, &colour);
  return colour;
}

// Reads the raw 8-bit index, with y from the top as in PixelAt. A failed read gives 0, the same as
// black.
int GreyAt(const Image& image, int x, int y) {
  BYTE index = 0;
  FreeImage_GetPixelIndex(image.Bitmap(), x, image.Height() - 1 - y, &index);
  return index;
}

TEST_F(ImageTest, DecodesByIdAndFallsBackToContent) {
  ASSERT_TRUE(fixtures::SaveRgb(Path("a.jpg"), FIF_JPEG, 30, 20, Stripes));
  // A ".png" holding JPEG data, asked for as PNG.
  std::filesystem::copy_file(Path("a.jpg"), Path("lies.png"));
  // The id is only a hint: the right one, none, one that matches the false extension and one of an
  // unrelated format must all load the same 30 × 20 picture.
  for (const auto& [name, id] :
       {std::pair{"a.jpg", kImageJpg}, {"a.jpg", kImageUnknown}, {"lies.png", kImagePng},
        {"a.jpg", kImageWmf}}) {
    Image image;
    EXPECT_TRUE(image.Load(Path(name), id)) << name << " " << id;
    EXPECT_EQ(image.Width(), 30);
    EXPECT_EQ(image.Height(), 20);
  }
}

TEST_F(ImageTest, DamagedOrMissingFilesAreInvalid) {
  // The 18 bytes are the 8-byte PNG signature and 10 bytes of text, so the type looks right but no
  // chunk follows.
  fixtures::WriteBytes(Path("junk.png"), std::string("\x89PNG\r\n\x1A\nnot really", 18));
  ASSERT_TRUE(fixtures::SaveRgb(Path("whole.png"), FIF_PNG, 40, 40, Stripes));
  const std::string whole = ReadFileBytes(Path("whole.png"));
  // The front third keeps the signature but loses the end of the file, so decoding must fail part
  // way.
  fixtures::WriteBytes(Path("cut.png"), whole.substr(0, whole.size() / 3));
  for (const char* name : {"junk.png", "cut.png", "missing.png"}) {
    Image image;
    EXPECT_FALSE(image.Load(Path(name))) << name;
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.Width(), 0);
  }
}

TEST_F(ImageTest, GreyScaleTest) {
  ASSERT_TRUE(fixtures::SavePalette(Path("grey.png"), FIF_PNG, true));
  ASSERT_TRUE(fixtures::SavePalette(Path("colours.gif"), FIF_GIF, false));
  ASSERT_TRUE(fixtures::SaveRgb(Path("rgb.png"), FIF_PNG, 4, 4, Stripes));
  Image grey, colours, rgb;
  ASSERT_TRUE(grey.Load(Path("grey.png")));
  ASSERT_TRUE(colours.Load(Path("colours.gif")));
  ASSERT_TRUE(rgb.Load(Path("rgb.png")));
  // A palette alone does not make a picture grey; its entries must be grey as well.
  EXPECT_TRUE(grey.IsGrayScale());
  EXPECT_FALSE(colours.IsGrayScale());
  EXPECT_FALSE(rgb.IsGrayScale());
}

TEST_F(ImageTest, RaisesPaletteTo24BitsKeepingColours) {
  ASSERT_TRUE(fixtures::SavePalette(Path("colours.gif"), FIF_GIF, false));
  Image image;
  ASSERT_TRUE(image.Load(Path("colours.gif")));
  ASSERT_TRUE(image.IncreaseBpp24());
  EXPECT_EQ(image.Bpp(), 24);
  // Pixel (3, 0) from the top holds palette entry 15 * 16 + 3 = 243.
  const RGBQUAD pixel = PixelAt(image, 3, 0);
  // Entry i of the fixture's palette is red i, green 255 - i and blue i * 7 cut to a byte: for 243
  // that is 243, 12 and 1701 & 0xFF = 165.
  EXPECT_EQ(pixel.rgbRed, 243);
  EXPECT_EQ(pixel.rgbGreen, 255 - 243);
  EXPECT_EQ(pixel.rgbBlue, (243 * 7) & 0xFF);
}

TEST_F(ImageTest, TransparentPixelsAreLaidOnWhite) {
  ASSERT_TRUE(fixtures::SaveTransparentPng(Path("ink.png")));
  Image image;
  ASSERT_TRUE(image.Load(Path("ink.png")));
  EXPECT_TRUE(image.HasTransparency());
  ASSERT_TRUE(image.IncreaseBpp24());
  EXPECT_EQ(image.Bpp(), 24);
  const RGBQUAD paper = PixelAt(image, 0, 0);
  const RGBQUAD ink = PixelAt(image, 3, 3);
  // The sum reaches 765 only when all three channels are 255, and 0 only when all are 0.
  EXPECT_EQ(paper.rgbRed + paper.rgbGreen + paper.rgbBlue, 3 * 255);
  EXPECT_EQ(ink.rgbRed + ink.rgbGreen + ink.rgbBlue, 0);

  // A fresh load is needed, as the first image has already lost its transparency; this one goes to
  // grey directly.
  Image grey;
  ASSERT_TRUE(grey.Load(Path("ink.png")));
  ASSERT_TRUE(grey.ConvertToGray8());
  EXPECT_EQ(grey.Bpp(), 8);
  EXPECT_EQ(GreyAt(grey, 0, 0), 255);
  EXPECT_EQ(GreyAt(grey, 3, 3), 0);
}

// If the zero alpha were taken at its word, the whole picture would be laid over with white. The
// black pixel at (3, 3) shows that the colours are kept.
TEST_F(ImageTest, AlphaZeroEverywhereIsAnOpaquePicture) {
  ASSERT_TRUE(fixtures::SaveOpaqueBmp32(Path("opaque.bmp")));
  Image image;
  ASSERT_TRUE(image.Load(Path("opaque.bmp")));
  ASSERT_EQ(image.Bpp(), 32);
  EXPECT_FALSE(image.HasTransparency());
  ASSERT_TRUE(image.IncreaseBpp24());
  const RGBQUAD paper = PixelAt(image, 0, 0);
  const RGBQUAD ink = PixelAt(image, 3, 3);
  EXPECT_EQ(paper.rgbRed + paper.rgbGreen + paper.rgbBlue, 3 * 255);
  EXPECT_EQ(ink.rgbRed + ink.rgbGreen + ink.rgbBlue, 0);
  Image grey;
  ASSERT_TRUE(grey.Load(Path("opaque.bmp")));
  ASSERT_TRUE(grey.ConvertToGray8());
  EXPECT_EQ(GreyAt(grey, 3, 3), 0);
}

TEST_F(ImageTest, SavesBaselineJpegWithChosenQualityAndChroma) {
  ASSERT_TRUE(fixtures::SaveRgb(Path("a.png"), FIF_PNG, 64, 48, Stripes));
  Image image;
  ASSERT_TRUE(image.Load(Path("a.png")));
  image.SetJpegQuality(100);
  ASSERT_TRUE(image.SaveJpeg(Path("q100.jpg")));
  image.SetJpegQuality(10);
  ASSERT_TRUE(image.SaveJpeg(Path("q10.jpg")));
  image.SetJpegChroma(JpegChroma::k444);
  ASSERT_TRUE(image.SaveJpeg(Path("q10-444.jpg")));

  const fixtures::JpegFrame frame = fixtures::ReadJpegFrame(Path("q100.jpg"));
  ASSERT_TRUE(frame.found);
  // 0xC0 marks a baseline frame. The sampling byte holds the horizontal factor in its high half
  // and the vertical in its low half: 0x22 is chroma halved both ways, 0x11 is full chroma.
  EXPECT_EQ(frame.marker, 0xC0);
  EXPECT_EQ(frame.components, 3);
  EXPECT_EQ(frame.lumaSampling, 0x22);
  EXPECT_EQ(frame.width, 64);
  EXPECT_EQ(frame.height, 48);
  EXPECT_GT(std::filesystem::file_size(Path("q100.jpg")), std::filesystem::file_size(Path("q10.jpg")));
  EXPECT_EQ(fixtures::ReadJpegFrame(Path("q10-444.jpg")).lumaSampling, 0x11);
}

TEST_F(ImageTest, RefusesJpegOfDepthsItCannotHold) {
  ASSERT_TRUE(fixtures::SavePalette(Path("colours.gif"), FIF_GIF, false));
  Image image;
  ASSERT_TRUE(image.Load(Path("colours.gif")));
  // The palette picture is not converted on the way; a caller has to raise it to 24 bits first. An
  // empty image is refused too.
  EXPECT_FALSE(image.SaveJpeg(Path("out.jpg")));
  EXPECT_FALSE(Image().SaveJpeg(Path("out.jpg")));
}

TEST_F(ImageTest, BuildsFromTopDownBitsAndCrops) {
  // 4 × 3 pixels, 32 bits, each pixel's blue byte holding its row number.
  unsigned char bits[3][16] = {};
  // The blue byte is y * 100 + x, at most 203, so each value names its pixel: 201 is column 1 of
  // row 2. The fourth byte stays 0 and must not count as transparency.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) bits[y][x * 4] = static_cast<unsigned char>(y * 100 + x);
  Image image;
  // The stride is 16 bytes, 4 pixels of 4 bytes each.
  ASSERT_TRUE(image.CreateFromBits(&bits[0][0], 4, 3, 16, 32));
  EXPECT_EQ(image.Bpp(), 24);
  EXPECT_FALSE(image.HasTransparency());
  EXPECT_EQ(PixelAt(image, 2, 0).rgbBlue, 2);
  EXPECT_EQ(PixelAt(image, 1, 2).rgbBlue, 201);

  // The right and bottom edges are exclusive and cut to the picture: columns 1 to 2 and rows 1 to
  // 2 remain, so the new corner is the old pixel (1, 1), value 101.
  ASSERT_TRUE(image.Crop(1, 1, 3, 10));
  EXPECT_EQ(image.Width(), 2);
  EXPECT_EQ(image.Height(), 2);
  EXPECT_EQ(PixelAt(image, 0, 0).rgbBlue, 101);
  // The picture is now 2 wide, so a left edge of 5 leaves nothing to keep.
  EXPECT_FALSE(image.Crop(5, 0, 9, 1));
  // A stride of 8 cannot hold a row that needs 16 bytes.
  EXPECT_FALSE(Image().CreateFromBits(&bits[0][0], 4, 3, 8, 32));
}

}  // namespace
