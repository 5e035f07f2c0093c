#include "services/recognition/light_on_dark.h"

#include <algorithm>

namespace {

// The ground around a pixel is the mean of a square this many pixels to each side: a few
// lines of text, so the strokes of light letters do not lighten a dark ground past the middle.
constexpr int kGroundReach = 20;
constexpr int kDarkBelow = 128;
// How far below the picture's own ground a ground is dark, for DarkGrounds::kBelowPage.
constexpr int kBelowPageGround = 32;
// How far from a region's ground, in grey levels, a pixel is ink.
constexpr int kInkContrast = 64;
constexpr int kFrameWidth = 2;

struct BoxFree {
  void operator()(Box* box) const { boxDestroy(&box); }
};
struct BoxaFree {
  void operator()(Boxa* boxes) const { boxaDestroy(&boxes); }
};

// Whether more than share of the rectangle's pixels are dark.
bool DarkerThan(double share, Pix* dark, int x, int y, int width, int height) {
  std::unique_ptr<Box, BoxFree> box(boxCreate(x, y, width, height));
  l_int32 count = 0;
  if (!box || pixCountPixelsInRect(dark, box.get(), &count, nullptr) != 0) return false;
  return count > share * width * height;
}

bool MostlyDark(Pix* dark, int x, int y, int width, int height) { return DarkerThan(0.5, dark, x, y, width, height); }

// Light text leaves most of a dark ground dark; the box of a large dark letter is far lighter,
// and inverting it would garble the letter.
constexpr double kGroundShare = 0.75;

// The dark region's edges moved to where its rows and columns stop being mostly dark: the mean
// of the ground blurs them by up to its reach.
void SnapToEdges(Pix* dark, int& x, int& y, int& w, int& h) {
  const int width = pixGetWidth(dark), height = pixGetHeight(dark);
  while (y > 0 && MostlyDark(dark, x, y - 1, w, 1)) --y, ++h;
  while (h > 0 && !MostlyDark(dark, x, y, w, 1)) ++y, --h;
  while (y + h < height && MostlyDark(dark, x, y + h, w, 1)) ++h;
  while (h > 0 && !MostlyDark(dark, x, y + h - 1, w, 1)) --h;
  if (h == 0) return;
  while (x > 0 && MostlyDark(dark, x - 1, y, 1, h)) --x, ++w;
  while (w > 0 && !MostlyDark(dark, x, y, 1, h)) ++x, --w;
  while (x + w < width && MostlyDark(dark, x + w, y, 1, h)) ++w;
  while (w > 0 && !MostlyDark(dark, x + w - 1, y, 1, h)) --w;
}

// The region of the grey picture inverted, its ground stretched to white: a ground left grey
// would count as ink beside a white page when the engine picks one threshold for the picture.
PixPtr Lightened(Pix* grey, int x, int y, int w, int h, int depth) {
  std::unique_ptr<Box, BoxFree> box(boxCreate(x, y, w, h));
  PixPtr region(box ? pixClipRectangle(grey, box.get(), nullptr) : nullptr);
  if (!region || !pixInvert(region.get(), region.get())) return nullptr;
  l_uint32 ground = 0;  // the median: most of a region is ground
  if (pixGetRankValue(region.get(), 1, 0.5, &ground) != 0) return nullptr;
  PixPtr stretched(pixGammaTRC(nullptr, region.get(), 1.0, 0, std::max(1, int(ground))));
  if (!stretched || depth == 8) return stretched;
  return PixPtr(pixConvert8To32(stretched.get()));
}

// Whether most ink of the rectangle is lighter than its ground: light text. Dark text on a
// darker ground (a selected row, a grey button) is read as it is. The rectangle's edge is left
// out: a frame drawn around a ground is no text.
bool HoldsLightText(Pix* grey, int x, int y, int w, int h) {
  std::unique_ptr<Box, BoxFree> box(
      boxCreate(x + kFrameWidth, y + kFrameWidth, w - 2 * kFrameWidth, h - 2 * kFrameWidth));
  PixPtr region(box ? pixClipRectangle(grey, box.get(), nullptr) : nullptr);
  l_uint32 ground = 0;
  if (!region || pixGetRankValue(region.get(), 1, 0.5, &ground) != 0) return false;
  PixPtr lighter(pixThresholdToBinary(region.get(), std::min(255, int(ground) + kInkContrast)));
  PixPtr darker(pixThresholdToBinary(region.get(), std::max(0, int(ground) - kInkContrast)));
  l_int32 notLighter = 0, darkerCount = 0;
  if (!lighter || !darker || pixCountPixels(lighter.get(), &notLighter, nullptr) != 0 ||
      pixCountPixels(darker.get(), &darkerCount, nullptr) != 0) {
    return false;
  }
  return (w - 2 * kFrameWidth) * (h - 2 * kFrameWidth) - notLighter > darkerCount;
}

}  // namespace

PixPtr WithDarkGroundInverted(Pix* picture, DarkGrounds grounds) {
  const int depth = pixGetDepth(picture);
  if (depth != 8 && depth != 32) return nullptr;
  PixPtr grey(depth == 8 ? pixClone(picture) : pixConvertRGBToLuminance(picture));
  if (!grey) return nullptr;
  int darkBelow = kDarkBelow;
  if (grounds == DarkGrounds::kBelowPage) {
    l_uint32 pageGround = 0;
    if (pixGetRankValue(grey.get(), 1, 0.5, &pageGround) != 0) return nullptr;
    darkBelow = std::max(darkBelow, int(pageGround) - kBelowPageGround);
  }
  PixPtr ground(pixBlockconv(grey.get(), kGroundReach, kGroundReach));
  PixPtr darkGround(ground ? pixThresholdToBinary(ground.get(), darkBelow) : nullptr);
  PixPtr dark(pixThresholdToBinary(grey.get(), darkBelow));
  if (!darkGround || !dark) return nullptr;
  std::unique_ptr<Boxa, BoxaFree> regions(pixConnCompBB(darkGround.get(), 8));
  if (!regions) return nullptr;
  PixPtr result;
  for (int i = 0; i < boxaGetCount(regions.get()); ++i) {
    l_int32 x, y, w, h;
    if (boxaGetBoxGeometry(regions.get(), i, &x, &y, &w, &h) != 0) continue;
    // Narrower than a line of text: a dark stroke or a frame, not a ground.
    if (w < kGroundReach || h < kGroundReach) continue;
    SnapToEdges(dark.get(), x, y, w, h);
    if (w < kGroundReach || h < kGroundReach || !DarkerThan(kGroundShare, dark.get(), x, y, w, h) ||
        !HoldsLightText(grey.get(), x, y, w, h)) {
      continue;
    }
    PixPtr region(Lightened(grey.get(), x, y, w, h, depth));
    if (!result) result.reset(pixCopy(nullptr, picture));
    if (!region || !result) return nullptr;
    pixRasterop(result.get(), x, y, w, h, PIX_SRC, region.get(), 0, 0);
  }
  return result;
}
