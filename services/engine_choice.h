#pragma once
// The recognition engine the server runs.
#include <memory>
#include <string>

#include "services/recognition_engine.h"
#include "services/server_options.h"

// The engine the options name, or without a name PP-OCR when its models are installed and
// Tesseract otherwise: PP-OCR with the pictures in flight and threads from the options or the
// machine, or one Tesseract engine per core; note tells which and, for a fallback, why.
// Throws std::runtime_error when the engine cannot start.
std::unique_ptr<RecognitionEngine> StartEngine(const ServerOptions& options, std::string& note);
