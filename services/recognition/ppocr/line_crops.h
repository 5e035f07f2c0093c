#pragma once
// The detector's pieces made into the pictures the recogniser reads, one for each line. The
// detector splits small screen text at spaces and misses the thin marks at a line's ends (the
// dash of "-a"), and a piece read alone ("a,") has none of its line around it to be read by.
// Pieces of one line are joined and the crop is widened to the ink beside it.
#include <opencv2/core.hpp>

#include <vector>

#include "services/recognition/ppocr/text_pieces.h"

struct LineCrop {
  Quad box;       // where the line is in the picture
  cv::Mat image;  // what the recogniser reads (BGR)
};

// The lines of the pieces found in picture (BGR): tilted pieces as the detector cut them,
// upright ones joined into lines.
std::vector<LineCrop> LineCrops(const cv::Mat& picture, std::vector<TextPiece> pieces);
