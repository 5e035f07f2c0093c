#pragma once
// Pictures of laid-out pages for recognition tests: blocks of text at given places, in given
// fonts and colours, some on coloured plates (buttons), drawn with Pango and Cairo.
#include <array>
#include <optional>
#include <string>
#include <vector>

using Colour = std::array<double, 3>;  // red, green, blue from 0 to 1

struct PageText {
  int x = 0;  // top left of the first line
  int y = 0;
  std::vector<std::string> lines;
  std::string fontFamily = "Noto Sans CJK SC";
  int fontPixels = 24;
  int lineGap = 12;
  Colour ink{0, 0, 0};
  std::optional<Colour> plate;  // a rounded rectangle behind the text, padding wide
  int padding = 10;
};

struct Page {
  int width = 0;
  int height = 0;
  Colour paper{1, 1, 1};
  std::vector<PageText> texts;
};

// The page as PNG file bytes; empty when drawing failed.
std::string RenderPage(const Page& page);
// Width and height in pixels that the text's lines take.
std::array<int, 2> TextSize(const PageText& text);
