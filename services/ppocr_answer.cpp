/*
 * Turns a worker's JSON answer into text lines, checking types and sizes before the values are
 * used. One malformed line rejects the whole answer, while finite numbers out of range are pulled
 * into it.
 */
#include "services/ppocr_answer.h"

#include <algorithm>
#include <cmath>

namespace {

// Clamped before rounding, so a huge number cannot overflow the int: with limit 100, -3.2 gives 0,
// 57.6 gives 58 and 250 gives 100.
std::optional<int> Coordinate(const Json::Value& value, int limit) {
  if (!value.isNumeric() || !std::isfinite(value.asDouble())) return std::nullopt;
  return static_cast<int>(std::lround(std::clamp(value.asDouble(), 0.0, double(limit))));
}

std::optional<TextLine> LineOf(const Json::Value& item, int width, int height) {
  if (!item.isObject()) return std::nullopt;
  // item is const, so a missing key reads as null and fails the type tests below.
  const Json::Value& text = item["text"];
  const Json::Value& box = item["box"];
  const Json::Value& confidence = item["confidence"];
  if (!text.isString() || !box.isArray() || box.size() != 4 || !confidence.isNumeric() ||
      !std::isfinite(confidence.asDouble())) {
    return std::nullopt;
  }
  TextLine line;
  line.words = text.asString();
  line.confidence = std::clamp(confidence.asDouble(), 0.0, 1.0);
  for (Json::ArrayIndex i = 0; i < 4; ++i) {
    const Json::Value& corner = box[i];
    if (!corner.isArray() || corner.size() != 2) return std::nullopt;
    std::optional<int> x = Coordinate(corner[0], width), y = Coordinate(corner[1], height);
    if (!x || !y) return std::nullopt;
    line.box[i] = {*x, *y};
  }
  return line;
}

}  // namespace

std::optional<std::vector<TextLine>> LinesOfWorkerAnswer(const Json::Value& answer, int width,
                                                         int height) {
  if (!answer.isObject() || answer.isMember("error") || !answer["lines"].isArray()) {
    return std::nullopt;
  }
  std::vector<TextLine> lines;
  for (const Json::Value& item : answer["lines"]) {
    std::optional<TextLine> line = LineOf(item, width, height);
    if (!line) return std::nullopt;
    // Empty text is dropped only after the line has passed its checks.
    if (!line->words.empty()) lines.push_back(std::move(*line));
  }
  return lines;
}
