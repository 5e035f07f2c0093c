#pragma once
// One recognition of the single-picture page, run on its own thread: the picture re-encoded as
// JPEG, the whole of it or the saved cut sent to the cloud OCR client, the text written beside the
// picture or into the chosen folder. Touches no window.
#include <string>

#include "client/net/failure_reason.h"

struct SingleRecognitionJob {
  std::wstring picturePath;
  std::wstring preparedPath;  // the re-encoded whole picture
  std::wstring cutPath;       // the saved selection, sent instead when useCut is set
  bool useCut = false;
  int formatType = 0;
  std::wstring resultPath;
};

struct SingleRecognitionOutcome {
  FailureReason failure = FailureReason::kNone;
  bool recognised = false;
  bool written = false;  // the result file holds the text
  std::wstring text;
};

SingleRecognitionOutcome RunSingleRecognition(const SingleRecognitionJob& job);
// Prepares the picture into preparedPath, recognises it and writes the text to resultPath: the part
// both pages share.
SingleRecognitionOutcome RecognizeAndWrite(int formatType, const std::wstring& picture, const std::wstring& preparedPath,
                                           const std::wstring& resultPath);

// "<folder><name without its last extension>.txt" for the picture, the folder "/"-terminated.
std::wstring SingleResultPath(const std::wstring& picturePath, const std::wstring& folder);
// The text as a text file: every line ended by CR LF (line ends already CR LF stay single), and
// one line end after the last line.
std::string ResultFileText(const std::string& text);
