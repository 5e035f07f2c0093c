#include "client/tasks/picture_recognition.h"

#include <fstream>

#include "client/app/private_files.h"
#include "client/imaging/picture_prep.h"
#include "client/net/cancel_flag.h"
#include "client/net/retry_policy.h"
#include "kit/win/encoding.h"

namespace {

constexpr char kPageGap[] = "\r\n\r\n";

FailureReason UnpreparedPictureFailure(PrepareStatus status, const std::wstring& picture) {
  if (status == PrepareStatus::kTooLarge) return FailureReason::kTooLarge;
  return std::ifstream(WideToAnsi(picture), std::ios::binary) ? FailureReason::kDamaged : FailureReason::kUnreadable;
}

}  // namespace

RecognitionOutcome RecognizePicture(int formatType, const std::wstring& picture, const std::wstring& preparedPath,
                                    const CancelFlag* cancel, std::function<void()> onRetryWait) {
  RecognitionOutcome outcome;
  const auto cancelled = [cancel] { return cancel && cancel->Cancelled(); };
  if (cancelled()) return {{}, FailureReason::kCancelled};
  const PreparedUpload prepared = PrepareForUpload(picture, preparedPath);
  if (prepared.status != PrepareStatus::kReady) {
    outcome.failure = UnpreparedPictureFailure(prepared.status, picture);
    return outcome;
  }
  for (const std::wstring& file : prepared.files) MakePrivateFile(file);
  // A page without text leaves its place empty; any other failure is the picture's.
  bool anyText = false;
  RetryBudget budget(GetRetryPolicy(), std::move(onRetryWait));
  for (std::size_t page = 0; page < prepared.files.size(); ++page) {
    const RecognitionOutcome part = cancelled() ? RecognitionOutcome{{}, FailureReason::kCancelled}
                                                : RecognizePictureFile(formatType, prepared.files[page], cancel, &budget);
    if (part.failure != FailureReason::kNone && part.failure != FailureReason::kNoText) {
      outcome = part;
      break;
    }
    if (page > 0) outcome.text += kPageGap;
    outcome.text += part.text;
    anyText = anyText || !part.text.empty();
  }
  RemovePreparedFiles(prepared);
  if (outcome.failure == FailureReason::kNone && !anyText) outcome.failure = FailureReason::kNoText;
  if (outcome.failure != FailureReason::kNone) outcome.text.clear();
  else outcome.firstFrameOnly = prepared.firstFrameOnly;
  return outcome;
}
