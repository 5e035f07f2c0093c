/*
 * Checks how a worker's JSON answer is turned into text lines for a picture of a given width and
 * height. One test covers the values that are adjusted or left out, the other the shapes that make
 * the whole answer void.
 */
#include "services/ppocr_answer.h"

#include <gtest/gtest.h>

namespace {

Json::Value Parsed(const std::string& text) {
  Json::Value value;
  Json::Reader().parse(text, value);
  return value;
}

}  // namespace

// In a picture of 200 by 60, 90.4 becomes 90, 90.6 becomes 91, -4 becomes 0, and the corner 250,
// 70 becomes 200, 60. Confidence 1.5 is cut to 1, and the line with empty text is dropped, leaving
// two of three.
TEST(PpocrAnswerTest, TakesLinesWithCornersInsideThePicture) {
  auto lines = LinesOfWorkerAnswer(
      Parsed(R"({"id": 3, "lines": [
        {"text": "你好", "box": [[10, 5], [90.4, 5], [90.6, 30], [-4, 30]], "confidence": 0.97},
        {"text": "", "box": [[0, 0], [1, 0], [1, 1], [0, 1]], "confidence": 0.6},
        {"text": "edge", "box": [[0, 40], [250, 40], [250, 70], [0, 70]], "confidence": 1.5}]})"),
      200, 60);
  ASSERT_TRUE(lines.has_value());
  ASSERT_EQ(lines->size(), 2u);
  EXPECT_EQ((*lines)[0].words, "你好");
  using Box = std::array<std::array<int, 2>, 4>;
  EXPECT_EQ((*lines)[0].box, (Box{{{10, 5}, {90, 5}, {91, 30}, {0, 30}}}));
  EXPECT_DOUBLE_EQ((*lines)[0].confidence, 0.97);
  EXPECT_EQ((*lines)[1].box, (Box{{{0, 40}, {200, 40}, {200, 60}, {0, 60}}}));
  EXPECT_DOUBLE_EQ((*lines)[1].confidence, 1.0);
  // An empty list of lines is a valid answer with nothing in it, not a refusal.
  EXPECT_TRUE(LinesOfWorkerAnswer(Parsed(R"({"id": 1, "lines": []})"), 10, 10)->empty());
}

TEST(PpocrAnswerTest, RefusesEveryOtherShape) {
  // A single bad line, such as one with three corners or a coordinate given as a string, is enough
  // to refuse the answer.
  const char* answers[] = {
      R"({"id": 1, "error": "cannot read the picture"})",
      R"({"id": 1})",
      R"({"id": 1, "lines": {}})",
      R"({"id": 1, "lines": [7]})",
      R"({"id": 1, "lines": [{"text": 5, "box": [[0,0],[1,0],[1,1],[0,1]], "confidence": 1}]})",
      R"({"id": 1, "lines": [{"text": "a", "box": [[0,0],[1,0],[1,1]], "confidence": 1}]})",
      R"({"id": 1, "lines": [{"text": "a", "box": [[0,0],[1,0],[1,1],[0]], "confidence": 1}]})",
      R"({"id": 1, "lines": [{"text": "a", "box": [[0,0],[1,0],[1,1],[0,"1"]], "confidence": 1}]})",
      R"({"id": 1, "lines": [{"text": "a", "box": [[0,0],[1,0],[1,1],[0,1]]}]})",
      R"({"id": 1, "lines": [{"text": "a", "box": "here", "confidence": 1}]})",
      R"([1, 2])",
  };
  for (const char* answer : answers) {
    EXPECT_FALSE(LinesOfWorkerAnswer(Parsed(answer), 100, 100).has_value()) << answer;
  }
}
