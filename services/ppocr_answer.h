#pragma once
// The text lines of a PP-OCR worker's answer, checked: the worker is another program, and what
// it writes is taken only when every line has the agreed shape.
#include <json/json.h>

#include <optional>
#include <string>
#include <vector>

#include "services/recognition_engine.h"

// The lines of {"lines": [{"text", "box": [[x, y] x 4], "confidence"}]}, corners clamped to
// the picture of width x height; nothing when the answer has another shape or says "error".
// Lines with empty text are left out.
std::optional<std::vector<TextLine>> LinesOfWorkerAnswer(const Json::Value& answer, int width,
                                                         int height);
