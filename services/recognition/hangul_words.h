#pragma once
// Korean words that Tesseract's languages together read as English ones ("SAS" for "로캘로"):
// a word read without Hangul is read again by the Hangul model alone, as one line in its box,
// and that reading is kept where most of its letters are Hangul. Latin words stay as read.
#include <tesseract/baseapi.h>

#include <chrono>
#include <string>

class HangulWords {
 public:
  // Reads words of picture with hangul (the Hangul model alone) until cleared at the end.
  HangulWords(tesseract::TessBaseAPI& hangul, Pix* picture);
  ~HangulWords() { m_hangul.Clear(); }
  HangulWords(const HangulWords&) = delete;
  HangulWords& operator=(const HangulWords&) = delete;

  // The word read at the box, or its reading by the Hangul model where that is mostly Hangul.
  std::string Checked(const std::string& word, int left, int top, int right, int bottom,
                      std::chrono::steady_clock::time_point deadline);

 private:
  tesseract::TessBaseAPI& m_hangul;
  int m_width, m_height;
};
