#include "services/recognition/ppocr/text_pieces.h"

#include <clipper.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Pieces narrower than this (pixels) are noise.
constexpr double kLeastSide = 3;
// The widening, as in PaddleOCR.
constexpr double kUnclipRatio = 1.5;
// Boxes turned further than this (the tangent) are read as the detector cut them.
constexpr double kMostTilt = 0.09;

struct Corners {
  std::array<cv::Point2d, 4> points;  // top left, top right, bottom right, bottom left
  double shortSide = 0;
};

// The smallest turned rectangle around points, its corners from the top left round to the
// bottom left.
template <class Points>
Corners TurnedRectangle(const Points& points) {
  const cv::RotatedRect rect = cv::minAreaRect(points);
  cv::Point2f found[4];
  rect.points(found);
  std::array<cv::Point2d, 4> sorted;
  std::copy(found, found + 4, sorted.begin());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const cv::Point2d& a, const cv::Point2d& b) { return a.x < b.x; });
  const auto [topLeft, bottomLeft] = sorted[1].y > sorted[0].y ? std::pair{sorted[0], sorted[1]}
                                                                : std::pair{sorted[1], sorted[0]};
  const auto [topRight, bottomRight] = sorted[3].y > sorted[2].y
                                           ? std::pair{sorted[2], sorted[3]}
                                           : std::pair{sorted[3], sorted[2]};
  return {{topLeft, topRight, bottomRight, bottomLeft},
          std::min(rect.size.width, rect.size.height)};
}

double Area(const std::array<cv::Point2d, 4>& polygon) {
  double sum = 0;
  for (std::size_t i = 0, previous = 3; i < 4; previous = i++) {
    sum += polygon[previous].y * polygon[i].x - polygon[previous].x * polygon[i].y;
  }
  return std::abs(sum / 2);
}

double Outline(const std::array<cv::Point2d, 4>& polygon) {
  double sum = 0;
  for (std::size_t i = 0, previous = 3; i < 4; previous = i++) {
    sum += cv::norm(polygon[previous] - polygon[i]);
  }
  return sum;
}

// The polygon grown outwards by kUnclipRatio times its area over its outline. Clipper works on
// whole numbers: the corners are offset in 1/kClipperScale pixels and the result rounded to
// pixels, as PaddleOCR's own offset rounds only its result.
std::vector<cv::Point> Widened(const std::array<cv::Point2d, 4>& polygon) {
  constexpr double kClipperScale = 1024;
  ClipperLib::Path path;
  for (const cv::Point2d& corner : polygon) {
    path.emplace_back(std::llround(corner.x * kClipperScale), std::llround(corner.y * kClipperScale));
  }
  ClipperLib::ClipperOffset offset(2, 0.25 * kClipperScale);
  offset.AddPath(path, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
  ClipperLib::Paths grown;
  offset.Execute(grown, Area(polygon) * kUnclipRatio / Outline(polygon) * kClipperScale);
  std::vector<cv::Point> points;
  if (grown.empty()) return points;
  for (const ClipperLib::IntPoint& point : grown.front()) {
    points.emplace_back(static_cast<int>(std::lround(point.X / kClipperScale)),
                        static_cast<int>(std::lround(point.Y / kClipperScale)));
  }
  return points;
}

double Distance(cv::Point a, cv::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The box as an upright picture of its own; turned a quarter when it stands much taller than
// wide, as the recogniser reads lines.
cv::Mat CropTurned(const cv::Mat& picture, const Quad& box) {
  const int width = static_cast<int>(std::max(Distance(box[0], box[1]), Distance(box[2], box[3])));
  const int height =
      static_cast<int>(std::max(Distance(box[0], box[3]), Distance(box[1], box[2])));
  const cv::Point2f from[4] = {box[0], box[1], box[2], box[3]};
  const cv::Point2f to[4] = {{0, 0}, {float(width), 0}, {float(width), float(height)},
                             {0, float(height)}};
  cv::Mat crop;
  cv::warpPerspective(picture, crop, cv::getPerspectiveTransform(from, to), {width, height},
                      cv::INTER_CUBIC, cv::BORDER_REPLICATE);
  if (crop.empty() || double(crop.rows) / crop.cols < 1.5) return crop;
  const cv::Mat turn =
      cv::getRotationMatrix2D(cv::Point2f(crop.cols / 2.0f, crop.cols / 2.0f), 90, 1);
  cv::Mat turned;
  cv::warpAffine(crop, turned, turn, {crop.rows, crop.cols}, cv::INTER_CUBIC,
                 cv::BORDER_REPLICATE);
  return turned;
}

}  // namespace

bool IsTilted(const Quad& box) {
  const double width = Distance(box[1], box[0]);
  const double height = Distance(box[3], box[0]);
  // The tilt of a short piece is the detector's guess, not the text's.
  return width > 2 * height && std::abs(box[1].y - box[0].y) > kMostTilt * width;
}

std::optional<std::vector<TextPiece>> TextPieces(const cv::Mat& map, const cv::Mat& picture,
                                                 std::size_t mostPieces) {
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(map, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
  if (contours.size() > mostPieces) return std::nullopt;
  const double scaleX = double(picture.cols) / map.cols, scaleY = double(picture.rows) / map.rows;
  std::vector<TextPiece> pieces;
  for (const std::vector<cv::Point>& contour : contours) {
    const Corners tight = TurnedRectangle(contour);
    if (tight.shortSide < kLeastSide) continue;
    const std::vector<cv::Point> grown = Widened(tight.points);
    if (grown.size() < 3) continue;
    const Corners wide = TurnedRectangle(grown);
    if (wide.shortSide < kLeastSide + 2) continue;
    TextPiece piece;
    for (std::size_t i = 0; i < 4; ++i) {
      piece.box[i] = {std::clamp(static_cast<int>(std::lround(wide.points[i].x * scaleX)), 0,
                                 picture.cols),
                      std::clamp(static_cast<int>(std::lround(wide.points[i].y * scaleY)), 0,
                                 picture.rows)};
    }
    if (std::trunc(Distance(piece.box[0], piece.box[1])) <= 3 ||
        std::trunc(Distance(piece.box[0], piece.box[3])) <= 3) {
      continue;
    }
    if (IsTilted(piece.box)) {
      piece.crop = CropTurned(picture, piece.box);
      if (piece.crop.empty()) continue;
    }
    pieces.push_back(std::move(piece));
  }
  return pieces;
}
