#pragma once
// Where the PP-OCR models are: beside the server program (BIN/ppocr, as installed) or where the
// build puts them (BIN/../share/pelornocr-server/ppocr).
#include <filesystem>
#include <optional>
#include <string>

struct PpocrFiles {
  std::filesystem::path detector;
  std::filesystem::path recogniser;
  std::filesystem::path dictionary;
};

// The files, or nothing with what is missing in why.
std::optional<PpocrFiles> FindPpocrFiles(std::string& why);
