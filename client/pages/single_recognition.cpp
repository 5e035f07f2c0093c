/*
 * Takes one picture or saved cut through recognition to a text file and gathers the result in one
 * outcome. RecognizeAndWrite does the work in a fixed order: recognise, claim the text against a
 * cancellation, write the file, then convert the text for display.
 */
#include "client/pages/single_recognition.h"

#include "client/net/cancel_flag.h"
#include "client/tasks/chosen_language.h"
#include "client/tasks/own_results.h"
#include "client/tasks/picture_recognition.h"
#include "kit/win/encoding.h"

SingleRecognitionOutcome RunSingleRecognition(const SingleRecognitionJob& job, CancelFlag& cancel,
                                              const std::function<void()>& onRetryWait) {
  return RecognizeAndWrite(job.formatType, job.useCut ? job.cutPath : job.picturePath, job.preparedPath, job.target,
                           cancel, onRetryWait);
}

SingleRecognitionOutcome RecognizeAndWrite(int formatType, const std::wstring& picture, const std::wstring& preparedPath,
                                           const ResultTarget& target, CancelFlag& cancel,
                                           const std::function<void()>& onRetryWait) {
  SingleRecognitionOutcome outcome;
  RecognitionRequest request;
  request.formatType = formatType;
  request.language = ChosenRecognitionLanguage();
  request.onRetryWait = onRetryWait;
  const RecognitionOutcome recognised = RecognizeDocument(request, picture, preparedPath, &cancel).outcome;
  outcome.failure = recognised.failure;
  // Claim settles the race with a cancellation: when it fails, even a finished text is dropped and
  // no file is written.
  if (outcome.failure == FailureReason::kNone && !cancel.Claim()) outcome.failure = FailureReason::kCancelled;
  if (outcome.failure != FailureReason::kNone) return outcome;
  const std::string& text = recognised.text;
  outcome.fileText = ResultFileText(text);
  const OwnResultWrite written = WriteOwnResult(target.folder, target.fileName, target.picture, outcome.fileText);
  outcome.resultPath = written.path;
  outcome.writeError = written.error;
  // No return here, so the page still gets the text when its file could not be written.
  if (written.path.empty()) outcome.failure = FailureReason::kResultNotWritable;
  outcome.text = AnsiToWide(text.data(), text.size());
  // The byte order mark is removed from the displayed text only; fileText keeps it.
  if (!outcome.text.empty() && outcome.text.front() == L'\xFEFF') outcome.text.erase(0, 1);
  return outcome;
}

std::string ResultFileText(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "a\nb\r\nc" becomes "a\r\nb\r\nc\r\n"; an empty text becomes a single line end.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  out += "\r\n";
  return out;
}
