#pragma once
// The recognition engine the server runs.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "services/recognition_engine.h"
#include "services/server_options.h"

// The engine named, or without a name PP-OCR when its worker is installed and Tesseract
// otherwise: one PP-OCR worker on every core, or a Tesseract engine for each of the pictures
// recognised at once; note tells which and, for a fallback, why.
// Throws std::runtime_error when the engine cannot start.
std::unique_ptr<RecognitionEngine> StartEngine(std::optional<EngineKind> kind,
                                               std::size_t picturesAtOnce, std::string& note);
