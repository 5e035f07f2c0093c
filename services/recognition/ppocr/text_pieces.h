#pragma once
// The detector's map of text made into boxes, one for each piece of text it found, as
// PaddleOCR's own post-processing makes them: the smallest turned rectangle around each piece,
// widened by half its area over its outline.
#include <opencv2/core.hpp>

#include <array>
#include <optional>
#include <vector>

// Corners clockwise from the top left, in the picture's pixels.
using Quad = std::array<cv::Point, 4>;

struct TextPiece {
  Quad box;
  cv::Mat crop;  // for a tilted piece only: the piece cut out upright
};

// Whether a long box is turned so far that it is read as the detector cut it, not as an
// upright line.
bool IsTilted(const Quad& box);

// The pieces of text in map (8-bit, text non-zero, the detector's size) in the coordinates of
// picture (BGR, possibly larger than the map); nothing when the map holds more than mostPieces
// (noise: each piece costs work, and joining them into lines more).
std::optional<std::vector<TextPiece>> TextPieces(const cv::Mat& map, const cv::Mat& picture,
                                                 std::size_t mostPieces);
