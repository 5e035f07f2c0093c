#pragma once
// What a recognition leaves behind: the text, the text with its boxes, or a searchable PDF.
#include <string>
#include <vector>

#include "client/app/user_choices.h"
#include "client/tasks/picture_recognition.h"

enum class ResultKind { kText, kJson, kPdf };

// ".txt", ".json" or ".pdf".
const wchar_t* ResultExtension(ResultKind kind);
// The files a batch output leaves, in the order they are written.
std::vector<ResultKind> ResultKindsOf(BatchOutput output);

// The JSON result of one input (UTF-8): {"file": PATH, "pdf": true|false, "text": TEXT,
// "pages": [{"page": N, "width": W, "height": H, "lines": [{"text": T, "box": [[x, y] x 4],
// "confidence": C}]}]}; lines joined as formatType joins them, pages by a blank line.
std::string ResultJson(const std::wstring& source, int formatType, const DocumentRecognition& document);
