#pragma once
// Pictures of text for recognition tests: black lines on white, drawn with Pango and Cairo.
#include <filesystem>
#include <string>
#include <vector>

struct TextPictureOptions {
  // Pango family list; the CJK family covers Chinese and Latin letters alike.
  std::string fontFamily = "Noto Sans CJK SC";
  int fontPixels = 36;  // Tesseract reads 32 to 40 pixel text reliably
  int margin = 24;
  int lineGap = 24;  // extra space between lines
  int minWidth = 0;
  int minHeight = 0;
};

// Writes a PNG with lines (UTF-8) from top to bottom; an empty list gives a blank picture of
// minWidth x minHeight (at least 2 x margin). False when drawing or writing failed.
bool RenderTextPicture(const std::filesystem::path& path, const std::vector<std::string>& lines,
                       const TextPictureOptions& options = {});
