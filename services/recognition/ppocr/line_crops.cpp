#include "services/recognition/ppocr/line_crops.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Of a line's height: pieces of one line this close join (a space of a monospaced font is
// about half of it; gaps between columns are wider than a line's height).
constexpr double kJoinGap = 0.8;
// Of a line's height: ink this near a crop's side is part of its line, up to kMostGrowth.
constexpr double kInkReach = 0.45;
constexpr int kMostGrowth = 2;
// Of a line's height: the ground left beside the ink on each side, as in the crops the
// recogniser was trained on. Above and below the crop stays tight: with more room there the
// recogniser sees smaller letters and drops narrow ones.
constexpr double kSideMargin = 0.3;
// In pixels: the detector's boxes of large letters hold ground enough, and more of it costs
// blurred pictures characters.
constexpr int kMostSideMargin = 6;
// How far from the ground, in grey levels, a pixel is ink: above noise, below faint text.
constexpr double kInkContrast = 80;

struct Rect {
  int left, top, right, bottom;
  int height() const { return bottom - top; }
};

double GreyAt(const cv::Mat& picture, int x, int y) {
  const cv::Vec3b& pixel = picture.at<cv::Vec3b>(y, x);
  return (pixel[2] * 299 + pixel[1] * 587 + pixel[0] * 114) / 1000.0;
}

// The median grey of the rectangle: most of a line's crop is ground.
int GroundOf(const cv::Mat& picture, const Rect& rect) {
  std::array<long long, 257> counts{};
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) ++counts[std::lround(GreyAt(picture, x, y))];
  }
  const double half = double(rect.right - rect.left) * rect.height() / 2;
  int grey = 0;
  for (long long seen = counts[0]; seen < half && grey < 255; seen += counts[++grey]) {
  }
  return grey;
}

bool IsInk(const cv::Mat& picture, int x, int y, int ground) {
  return x >= 0 && x < picture.cols && std::abs(GreyAt(picture, x, y) - ground) > kInkContrast;
}

// Whether column x holds ink in the rectangle's rows that does not run through all of them (a
// frame or the edge of a button does). Ink goes on in a column beside it; a pixel alone is
// noise.
bool IsInkColumn(const cv::Mat& picture, const Rect& rect, int x, int ground) {
  bool found = false;
  for (int y = rect.top; y < rect.bottom; ++y) {
    if (!IsInk(picture, x, y, ground)) continue;
    if (y == rect.top || y == rect.bottom - 1) return false;
    for (int near = y - 1; near <= y + 1 && !found; ++near) {
      found = IsInk(picture, x - 1, near, ground) || IsInk(picture, x + 1, near, ground);
    }
  }
  return found;
}

// The last column of ink from the side at x going by step (-1 or 1) with no gap wider than the
// reach, stopping at limit; x itself when there is none.
int InkEdge(const cv::Mat& picture, const Rect& rect, int x, int step, int limit, int ground) {
  const int height = rect.height();
  const int reach = std::max(2, static_cast<int>(std::lround(kInkReach * height)));
  const int end = step < 0 ? std::max(limit, x - kMostGrowth * height)
                           : std::min(limit, x + kMostGrowth * height);
  int edge = x;
  for (int column = x + step, blank = 0; step < 0 ? column >= end : column < end;
       column += step) {
    if (IsInkColumn(picture, rect, column, ground)) {
      edge = column;
      blank = 0;
    } else if (++blank > reach) {
      break;
    }
  }
  return edge;
}

Rect RectOf(const Quad& box, const cv::Mat& picture) {
  Rect rect{box[0].x, box[0].y, box[0].x, box[0].y};
  for (const cv::Point& corner : box) {
    rect.left = std::min(rect.left, corner.x);
    rect.top = std::min(rect.top, corner.y);
    rect.right = std::max(rect.right, corner.x);
    rect.bottom = std::max(rect.bottom, corner.y);
  }
  rect.left = std::max(rect.left, 0);
  rect.top = std::max(rect.top, 0);
  rect.right = std::min(rect.right, picture.cols);
  rect.bottom = std::min(rect.bottom, picture.rows);
  return rect;
}

// Whether the piece right of the line continues it: the middle of the lower one within the
// other's height, and the gap narrow. Pieces of small letters only ("-r,", "reverse") are
// lower than their line: the gap is measured against the picture's usual height too.
bool Continues(const Rect& line, const Rect& piece, int usualHeight) {
  const Rect& low = line.height() < piece.height() ? line : piece;
  const Rect& high = line.height() < piece.height() ? piece : line;
  const double middle = (low.top + low.bottom) / 2.0;
  return middle > high.top && middle < high.bottom &&
         piece.left - line.right <=
             kJoinGap * std::max({line.height(), piece.height(), usualHeight});
}

bool OverlapRows(const Rect& a, const Rect& b) {
  return std::min(a.bottom, b.bottom) > std::max(a.top, b.top);
}

// How far the rectangle may grow to each side: up to the others beside it.
std::pair<int, int> SideLimits(const cv::Mat& picture, const Rect& rect,
                               const std::vector<Rect>& others) {
  int left = 0, right = picture.cols;
  for (const Rect& other : others) {
    if (&other == &rect || !OverlapRows(other, rect)) continue;
    if (other.right <= rect.left) left = std::max(left, other.right);
    if (other.left >= rect.right) right = std::min(right, other.left);
  }
  return {left, right};
}

// The rectangle widened to the ink beside it.
Rect Grown(const cv::Mat& picture, const Rect& rect, const std::vector<Rect>& others) {
  const auto [left, right] = SideLimits(picture, rect, others);
  const int ground = GroundOf(picture, rect);
  Rect grown = rect;
  grown.left = InkEdge(picture, rect, rect.left, -1, left, ground);
  grown.right = InkEdge(picture, rect, rect.right - 1, 1, right, ground) + 1;
  return grown;
}

// The rectangles that continue each other joined into lines.
std::vector<Rect> Joined(std::vector<Rect> rects) {
  std::vector<int> heights;
  for (const Rect& rect : rects) heights.push_back(rect.height());
  std::sort(heights.begin(), heights.end());
  const int usualHeight = heights.empty() ? 0 : heights[heights.size() / 2];
  std::stable_sort(rects.begin(), rects.end(),
                   [](const Rect& a, const Rect& b) { return a.left < b.left; });
  std::vector<Rect> lines;
  for (const Rect& rect : rects) {
    auto line = std::find_if(lines.begin(), lines.end(), [&](const Rect& candidate) {
      return Continues(candidate, rect, usualHeight);
    });
    if (line == lines.end()) {
      lines.push_back(rect);
      continue;
    }
    line->top = std::min(line->top, rect.top);
    line->bottom = std::max(line->bottom, rect.bottom);
    line->right = std::max(line->right, rect.right);
  }
  return lines;
}

// The line with ground left beside it, no further than the lines beside it.
Rect WithMargin(const cv::Mat& picture, const Rect& line, const std::vector<Rect>& lines) {
  const auto [left, right] = SideLimits(picture, line, lines);
  const int margin = std::min(kMostSideMargin,
                              static_cast<int>(std::lround(kSideMargin * line.height())));
  Rect wide = line;
  wide.left = std::max(left, line.left - margin);
  wide.right = std::min(right, line.right + margin);
  return wide;
}

Quad QuadOf(const Rect& rect) {
  return {cv::Point{rect.left, rect.top}, cv::Point{rect.right, rect.top},
          cv::Point{rect.right, rect.bottom}, cv::Point{rect.left, rect.bottom}};
}

}  // namespace

std::vector<LineCrop> LineCrops(const cv::Mat& picture, std::vector<TextPiece> pieces) {
  std::vector<LineCrop> lines;
  std::vector<Rect> rects;
  for (TextPiece& piece : pieces) {
    if (IsTilted(piece.box)) {
      lines.push_back({piece.box, std::move(piece.crop)});
      continue;
    }
    const Rect rect = RectOf(piece.box, picture);
    if (rect.right > rect.left && rect.bottom > rect.top) rects.push_back(rect);
  }
  std::vector<Rect> grown;
  for (const Rect& rect : rects) grown.push_back(Grown(picture, rect, rects));
  const std::vector<Rect> rows = Joined(std::move(grown));
  for (const Rect& row : rows) {
    const Rect crop = WithMargin(picture, row, rows);
    lines.push_back({QuadOf(row), picture(cv::Range(crop.top, crop.bottom),
                                          cv::Range(crop.left, crop.right))});
  }
  return lines;
}
