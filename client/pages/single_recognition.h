#pragma once
// One recognition of the single-picture or screen-capture page, run on its own thread: the
// picture re-encoded as JPEG, the whole of it or the saved cut sent to the cloud OCR client, the
// text written beside the picture or into the chosen folder. Touches no window.
#include <functional>
#include <string>

#include "client/net/failure_reason.h"

class CancelFlag;

// Where a page's text goes: the folder, the name it is made from (own_results.h) and the picture
// it belongs to (a capture names itself).
struct ResultTarget {
  std::wstring folder;
  std::wstring fileName;
  std::wstring picture;
};

struct SingleRecognitionJob {
  std::wstring picturePath;
  std::wstring preparedPath;  // the re-encoded whole picture
  std::wstring cutPath;       // the saved selection, sent instead when useCut is set
  bool useCut = false;
  int formatType = 0;
  ResultTarget target;
};

struct SingleRecognitionOutcome {
  // kResultNotWritable: recognised, but the text file could not be written.
  FailureReason failure = FailureReason::kNone;
  std::wstring text;          // the recognised text, also when it could not be written
  std::string fileText;       // the text as the file holds it
  std::wstring resultPath;    // the file written
  int writeError = 0;         // errno of the failed write
  bool Recognised() const { return failure == FailureReason::kNone || failure == FailureReason::kResultNotWritable; }
};

// onRetryWait is told each time the recognition waits to try again (picture_recognition.h).
SingleRecognitionOutcome RunSingleRecognition(const SingleRecognitionJob& job, CancelFlag& cancel,
                                              const std::function<void()>& onRetryWait = {});
// Prepares the picture into preparedPath, recognises it and writes the text for target: the part
// both pages share. Called off before the text is claimed, it writes nothing (kCancelled).
SingleRecognitionOutcome RecognizeAndWrite(int formatType, const std::wstring& picture, const std::wstring& preparedPath,
                                           const ResultTarget& target, CancelFlag& cancel,
                                           const std::function<void()>& onRetryWait = {});

// The text as a text file: every line ended by CR LF (line ends already CR LF stay single), and
// one line end after the last line.
std::string ResultFileText(const std::string& text);
