/*
 * Checks that run-length encoded BMPs load with the right size and colours from a file, from
 * memory and through the scaled decoder. Each test starts with two pictures in its own temporary
 * folder, a 4-bit one built byte by byte here and an 8-bit one made by ImageMagick's convert. Both
 * are red at the left edge and blue at the right, so two pixels per row are enough to expose a
 * shifted, flipped or miscoloured row.
 */
#include "kit/image/rle_bmp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "kit/image/image.h"
#include "kit/image/scaled_decode.h"
#include "tests/kit/image/picture_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

// Low byte first, as BMP headers store numbers: Le(118, 4) gives 76 00 00 00 in hex. At most 4
// bytes, since a 32-bit value cannot be shifted by 32.
std::string Le(std::uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
  return out;
}

// An 8×4 BMP whose 4-bit pixels are run-length encoded: red on the left half, blue on the right,
// one row that skips its right half (a delta), which reads as white.
std::string Rle4Bmp() {
  // Entries are blue, green, red, zero: 0 is white, 1 red, 2 blue. The explicit lengths keep the
  // zero bytes that would otherwise end the literals.
  std::string palette = std::string("\xFF\xFF\xFF\0", 4) + std::string("\x00\x00\xFF\0", 4) +
                        std::string("\xFF\x00\x00\0", 4) + std::string(13 * 4, '\0');
  std::string rows;
  // 04 11 is four pixels of entry 1, 04 22 four of entry 2, 00 00 ends the row. Rows are stored
  // bottom up, so these are y = 3, 2 and 1.
  for (int y = 0; y < 3; ++y) rows += std::string("\x04\x11\x04\x22\x00\x00", 6);
  // 00 02 04 00 moves four pixels right and no rows up; 00 01 ends the picture.
  rows += std::string("\x04\x11\x00\x02\x04\x00\x00\x01", 8);  // top row: a delta to the end
  // 14 + 40 + 64 = 118, where the pixel data starts.
  const std::uint32_t offset = 14 + 40 + static_cast<std::uint32_t>(palette.size());
  std::string file = "BM" + Le(offset + static_cast<std::uint32_t>(rows.size()), 4) + Le(0, 4) + Le(offset, 4);
  // The positive height 4 means bottom-up rows; after one plane and 4 bits per pixel, compression
  // 2 is RLE4.
  file += Le(40, 4) + Le(8, 4) + Le(4, 4) + Le(1, 2) + Le(4, 2) + Le(2, 4) +
          Le(static_cast<std::uint32_t>(rows.size()), 4) + Le(2835, 4) + Le(2835, 4) + Le(16, 4) + Le(0, 4);
  return file + palette + rows;
}

std::uint32_t RgbAt(const Image& image, int x, int y) {
  // Stays zero if the read fails, and black matches none of the expected colours.
  RGBQUAD c{};
  // FreeImage counts rows from the bottom, so y is flipped to count from the top.
  FreeImage_GetPixelColor(image.Bitmap(), x, image.Height() - 1 - y, &c);
  return std::uint32_t{c.rgbRed} << 16 | std::uint32_t{c.rgbGreen} << 8 | c.rgbBlue;
}

class RleBmpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtures::WriteBytes(Path("rle4.bmp"), Rle4Bmp());
    // ImageMagick writes 8-bit palette pictures run-length encoded when asked.
    const std::string command = "convert -size 40x20 xc:red -fill blue -draw 'rectangle 20,0 39,19' "
                                "-type Palette -compress RLE BMP3:" + Path("rle8.bmp");
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  TempFolder dir_{"kit-rle"};
};

TEST_F(RleBmpTest, FourAndEightBitFilesDecodeByEveryPath) {
  struct Case {
    const char* name;
    int width, height;
    int skippedRow;  // a row whose right half the runs skip, -1 for none
  };
  for (const Case& c : {Case{"rle4.bmp", 8, 4, 0}, Case{"rle8.bmp", 40, 20, -1}}) {
    SCOPED_TRACE(c.name);
    const std::string bytes = ReadFileBytes(Path(c.name));
    ASSERT_TRUE(IsRleBmp(bytes));
    Image fromFile, fromMemory;
    ASSERT_TRUE(fromFile.Load(Path(c.name), kImageBmp));
    ASSERT_TRUE(fromMemory.LoadFromMemory(bytes));
    DecodedPicture decoded = DecodeScaled(Path(c.name), {.maxPixels = 1 << 20, .maxSide = 4096,
                                                         .streamedPixels = 1 << 20, .wholePixels = 1 << 20});
    ASSERT_EQ(decoded.status, DecodeStatus::kOk);
    for (const Image* image : {&fromFile, &fromMemory, &decoded.image}) {
      SCOPED_TRACE(image == &fromFile ? "file" : image == &fromMemory ? "memory" : "scaled");
      ASSERT_EQ(image->Width(), c.width);
      ASSERT_EQ(image->Height(), c.height);
      for (int y = 0; y < c.height; ++y) {
        EXPECT_EQ(RgbAt(*image, 0, y), 0xFF0000u) << y;
        // For rle4.bmp this is x = 7: white at y = 0, blue below. A skippedRow of -1 never equals
        // y.
        EXPECT_EQ(RgbAt(*image, c.width - 1, y), y == c.skippedRow ? 0xFFFFFFu : 0x0000FFu) << y;
      }
    }
  }
}

TEST_F(RleBmpTest, CutOrForeignFilesDoNotDecode) {
  const std::string whole = ReadFileBytes(Path("rle8.bmp"));
  const std::string cut = whole.substr(0, whole.size() / 2);
  fixtures::WriteBytes(Path("cut.bmp"), cut);
  Image image;
  EXPECT_FALSE(image.Load(Path("cut.bmp")));
  EXPECT_FALSE(image.LoadFromMemory(cut));
  // Reads the same half file that Load has just refused.
  EXPECT_TRUE(image.LoadHeader(Path("cut.bmp"))) << "the header alone still tells the size";
  EXPECT_FALSE(IsRleBmp("\x89PNG\r\n\x1A\n" + std::string(40, '\0')));
  EXPECT_EQ(DecodeRleBmp(std::string("BM") + std::string(40, '\0')), nullptr);
}

}  // namespace
