#pragma once
// Lines scaled to the recogniser's height the way its crops were scaled when its rules were
// tuned: up with a Catmull-Rom cubic (OpenCV's own cubic is sharper), down by pixel area.
#include <opencv2/core.hpp>

// The line (BGR) at the size given.
cv::Mat ScaledLine(const cv::Mat& line, cv::Size size);
