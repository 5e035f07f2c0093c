/*
 * Passes an engine's lines through a fixed chain of clean-up steps, while the status it reported
 * goes on unchanged.
 */
#include "services/recognition/recognition_job.h"

#include <algorithm>

#include "services/recognition/cjk_punctuation.h"
#include "services/recognition/cjk_spacing.h"
#include "services/recognition/reading_order.h"

namespace {

std::string Trimmed(const std::string& line) {
  std::size_t begin = line.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  // Both positions are inclusive, hence the + 1: for "  ab " they are 2 and 3, which keeps two
  // characters.
  return line.substr(begin, line.find_last_not_of(" \t\r\n") - begin + 1);
}

}  // namespace

RecognitionResult RecognizeInReadingOrder(RecognitionEngine& engine,
                                          std::shared_ptr<const std::string> picture, bool large,
                                          std::chrono::steady_clock::time_point deadline) {
  RecognitionResult result = engine.Recognize(std::move(picture), large, deadline);
  for (TextLine& line : result.lines) line.words = Trimmed(line.words);
  // Needs the trimming first: a line of blanks has become empty by now, so its box cannot
  // influence the reading order.
  std::erase_if(result.lines, [](const TextLine& line) { return line.words.empty(); });
  // After the order: marks read as pieces of their own join their line first.
  result.lines = InReadingOrder(std::move(result.lines));
  for (TextLine& line : result.lines) {
    line.words = DropSpacesBetweenCjk(PunctuationForScript(line.words));
  }
  return result;
}
