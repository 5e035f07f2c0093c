#pragma once
// Which engine reads a requested language: the server's own engine where its models cover the
// language (Chinese and English, "auto"), Tesseract with the language's own Debian model
// otherwise, its vertical model beside it where Debian has one.
#include <string>

#include "services/recognition/recognition_engine.h"

// The Tesseract languages for a BCP 47 tag (case ignored), e.g. "jpn+jpn_vert+eng" for "ja"; empty
// where the server's own engine reads it and for tags not understood.
std::string TesseractLanguagesFor(const std::string& tag);

// The engine for tag: own, or a Tesseract engine for the language, loaded at its first request
// and kept, with as many engines as the server recognises pictures at once (more would wait
// idle); own as well when that language's model cannot be loaded.
RecognitionEngine& EngineForLanguage(RecognitionEngine& own, const std::string& tag, std::size_t picturesAtOnce);
