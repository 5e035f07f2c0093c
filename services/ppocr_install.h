#pragma once
// Where the PP-OCR worker is installed: its script and packages beside the server program
// (BIN/../share/pelornocr-server/ppocr), and node on the PATH.
#include <optional>
#include <string>

#include "services/ppocr_engine.h"

// The installation, or nothing with what is missing in why.
std::optional<PpocrInstall> FindPpocrWorker(std::string& why);
