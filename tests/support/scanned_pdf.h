#pragma once
// Scanned documents made at test time from a real manual page: its PDF rendered to pictures,
// degraded as a scanner would (grey, a slight skew, noise, JPEG) and assembled into an
// image-only PDF, with words that only each page holds.
#include <filesystem>
#include <string>
#include <vector>

struct ScannedPdf {
  std::filesystem::path pdf;
  std::vector<std::filesystem::path> pages;  // the scanned pictures, in order
  // Per page, words of eight letters or more that no other page holds.
  std::vector<std::vector<std::string>> pageWords;
};

// Throws std::runtime_error when a tool fails. Pages are scanned at 150 pixels per inch.
ScannedPdf MakeScannedPdf(const std::filesystem::path& folder, int pages);

// Runs a shell command; its standard output, or throws std::runtime_error when it fails.
std::string ShellOutput(const std::string& command);
// The words of text (letters only) in order, lower-cased.
std::vector<std::string> WordsOf(const std::string& text);
