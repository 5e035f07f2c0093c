/*
 * Picks the scaling by height alone: a target no taller than the line is averaged by area, a
 * taller one is interpolated in two passes, across and then down, with source pixels and weights
 * worked out once per axis.
 */
#include "services/recognition/ppocr/line_scaling.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

struct Taps {
  std::array<int, 4> from;
  std::array<float, 4> weight;
};

// For each of to pixels along an axis, the four of from it is made of, centres aligned.
std::vector<Taps> AxisTaps(int from, int to) {
  std::vector<Taps> taps(static_cast<std::size_t>(to));
  const double scale = double(from) / to;
  for (int d = 0; d < to; ++d) {
    // From 2 pixels to 4, d = 1 gives x = 0.25, so i = 0 and t = 0.25; d = 0 gives x = -0.25, so i
    // = -1 and t = 0.75.
    const double x = (d + 0.5) * scale - 0.5;
    const int i = static_cast<int>(std::floor(x));
    const float t = static_cast<float>(x - i), t2 = t * t, t3 = t2 * t;
    Taps& tap = taps[static_cast<std::size_t>(d)];
    // The weights sum to 1: t = 0 gives 0, 1, 0, 0 and t = 0.5 gives -0.0625, 0.5625, 0.5625,
    // -0.0625.
    tap.weight = {(-t3 + 2 * t2 - t) / 2, (3 * t3 - 5 * t2 + 2) / 2, (-3 * t3 + 4 * t2 + t) / 2,
                  (t3 - t2) / 2};
    // Past either end the edge pixel is repeated.
    for (int k = 0; k < 4; ++k) tap.from[k] = std::clamp(i - 1 + k, 0, from - 1);
  }
  return taps;
}

cv::Mat CatmullRom(const cv::Mat& line, cv::Size size) {
  const std::vector<Taps> across = AxisTaps(line.cols, size.width);
  const std::vector<Taps> down = AxisTaps(line.rows, size.height);
  // Kept in float between the passes: the negative weights can take a sum below 0 or above 255,
  // and rounding and clamping come only at the end.
  cv::Mat wide(line.rows, size.width, CV_32FC3);
  for (int y = 0; y < line.rows; ++y) {
    const cv::Vec3b* in = line.ptr<cv::Vec3b>(y);
    cv::Vec3f* out = wide.ptr<cv::Vec3f>(y);
    for (int x = 0; x < size.width; ++x) {
      cv::Vec3f sum{};
      for (int k = 0; k < 4; ++k) sum += cv::Vec3f(in[across[x].from[k]]) * across[x].weight[k];
      out[x] = sum;
    }
  }
  cv::Mat scaled(size, CV_8UC3);
  for (int y = 0; y < size.height; ++y) {
    const Taps& tap = down[static_cast<std::size_t>(y)];
    cv::Vec3b* out = scaled.ptr<cv::Vec3b>(y);
    for (int x = 0; x < size.width; ++x) {
      cv::Vec3f sum{};
      for (int k = 0; k < 4; ++k) sum += wide.at<cv::Vec3f>(tap.from[k], x) * tap.weight[k];
      out[x] = cv::Vec3b(cv::saturate_cast<uchar>(sum[0]), cv::saturate_cast<uchar>(sum[1]),
                         cv::saturate_cast<uchar>(sum[2]));
    }
  }
  return scaled;
}

}  // namespace

cv::Mat ScaledLine(const cv::Mat& line, cv::Size size) {
  if (size.height <= line.rows) {
    cv::Mat scaled;
    cv::resize(line, scaled, size, 0, 0, cv::INTER_AREA);
    return scaled;
  }
  return CatmullRom(line, size);
}
