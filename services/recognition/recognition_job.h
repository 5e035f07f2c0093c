#pragma once
// One recognition as the service answers it, whichever engine reads the picture: by the
// deadline, each line's text tidied the same way, the lines in reading order.
#include <chrono>
#include <memory>
#include <string>

#include "services/recognition/recognition_engine.h"

RecognitionResult RecognizeInReadingOrder(RecognitionEngine& engine,
                                          std::shared_ptr<const std::string> picture, bool large,
                                          std::chrono::steady_clock::time_point deadline);
