#pragma once
// The recognition engine the server runs and the work it takes on, as the options choose.
#include <cstddef>
#include <memory>
#include <string>

#include "services/app/server_options.h"
#include "services/recognition/admission_limits.h"
#include "services/recognition/recognition_engine.h"

// The engine the options name, or without a name PP-OCR when its models are installed and
// Tesseract otherwise: PP-OCR with the pictures at once (picturesAtOnce unless the machine's
// memory holds fewer) and threads each from the options or the machine, or a Tesseract engine
// for each of the pictures recognised at once; note tells which and, for a fallback, why.
// Throws std::runtime_error when the engine cannot start.
std::unique_ptr<RecognitionEngine> StartEngine(const ServerOptions& options,
                                               std::size_t picturesAtOnce, std::string& note);
// The limits for this machine's cores and physical memory, each replaced by its server option
// where one is given.
AdmissionLimits ChosenAdmissionLimits(const ServerOptions& options);
