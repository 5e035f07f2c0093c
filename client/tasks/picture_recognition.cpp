/*
 * Turns one picture or PDF into recognised text by preparing JPEG files, sending them one by one
 * and joining the results. A failure or a cancel inside the page loop breaks out instead of
 * returning, so the clean-up after it still runs. The outcome is whole or nothing: when any step
 * fails, the text and pages gathered so far are dropped.
 */
#include "client/tasks/picture_recognition.h"

#include <fstream>

#include "client/app/private_files.h"
#include "client/imaging/picture_prep.h"
#include "client/imaging/searchable_pdf.h"
#include "client/net/cancel_flag.h"
#include "client/net/retry_policy.h"
#include "kit/image/header_size.h"
#include "kit/win/encoding.h"

namespace {

constexpr char kPageGap[] = "\r\n\r\n";

FailureReason UnpreparedPictureFailure(PrepareStatus status, const std::wstring& picture) {
  switch (status) {
    case PrepareStatus::kTooLarge: return FailureReason::kTooLarge;
    case PrepareStatus::kEncrypted: return FailureReason::kEncrypted;
    case PrepareStatus::kTooManyPages: return FailureReason::kTooManyPages;
    default: break;
  }
  // The remaining statuses are told apart by opening the picture again: if it opens, its content
  // is at fault, otherwise it cannot be read.
  return std::ifstream(WideToAnsi(picture), std::ios::binary) ? FailureReason::kDamaged : FailureReason::kUnreadable;
}

bool LayOutPdf(const PreparedUpload& prepared, const std::vector<RecognizedPage>& pages, std::string& pdf) {
  std::vector<SearchablePage> laid;
  // Files, sizes and pages are matched by index, which holds because this runs only after every
  // page went through.
  for (std::size_t page = 0; page < pages.size(); ++page)
    laid.push_back({prepared.files[page], prepared.pageSizes[page], pages[page].lines});
  return WriteSearchablePdf(laid, pdf);
}

}  // namespace

DocumentRecognition RecognizeDocument(const RecognitionRequest& request, const std::wstring& picture,
                                      const std::wstring& preparedPath, const CancelFlag* cancel) {
  DocumentRecognition document;
  RecognitionOutcome& outcome = document.outcome;
  const auto cancelled = [cancel] { return cancel && cancel->Cancelled(); };
  if (cancelled()) {
    outcome.failure = FailureReason::kCancelled;
    return document;
  }
  document.pdf = IsPdfFile(picture);
  const PreparedUpload prepared = document.pdf ? PreparePdfForUpload(picture, preparedPath, request.pageLimit)
                                               : PrepareForUpload(picture, preparedPath);
  if (prepared.status != PrepareStatus::kReady) {
    outcome.failure = UnpreparedPictureFailure(prepared.status, picture);
    return document;
  }
  for (const std::wstring& file : prepared.files) MakePrivateFile(file);
  // A page without text leaves its place empty; any other failure is the picture's.
  bool anyText = false;
  // One budget serves the whole loop, so time spent retrying an early page is not granted again to
  // later ones.
  RetryBudget budget(GetRetryPolicy(), request.onRetryWait);
  const int pages = static_cast<int>(prepared.files.size());
  for (int page = 0; page < pages; ++page) {
    const std::wstring& file = prepared.files[page];
    const RecognitionOutcome part = cancelled() ? RecognitionOutcome{{}, {}, FailureReason::kCancelled}
                                                : RecognizePictureFile(request.formatType, file, cancel,
                                                                       request.language, &budget);
    if (part.failure != FailureReason::kNone && part.failure != FailureReason::kNoText) {
      outcome = part;
      break;
    }
    // The gap is added even around an empty page: "A", "" and "C" become A, two gaps, C. Two blank
    // pages thus leave a text that is not empty, which is why anyText is tracked apart.
    if (page > 0) outcome.text += kPageGap;
    outcome.text += part.text;
    anyText = anyText || !part.text.empty();
    RecognizedPage& recognised = document.pages.emplace_back();
    recognised.number = page + 1;
    recognised.lines = part.lines;
    // Where the header gives no size, width and height stay 0 and the page is kept.
    if (const std::optional<PixelSize> size = ReadHeaderSize(WideToAnsi(file), kImageJpg)) {
      recognised.width = size->width;
      recognised.height = size->height;
    }
    if (request.onPage) request.onPage(page + 1, pages);
  }
  if (outcome.failure == FailureReason::kNone && !anyText) outcome.failure = FailureReason::kNoText;
  // Must come before RemovePreparedFiles, as the layout is given the paths of the prepared files.
  if (outcome.failure == FailureReason::kNone && request.searchablePdf &&
      !LayOutPdf(prepared, document.pages, document.searchablePdf))
    outcome.failure = FailureReason::kDamaged;
  RemovePreparedFiles(prepared);
  if (outcome.failure != FailureReason::kNone) {
    outcome.text.clear();
    document.pages.clear();
  } else {
    outcome.firstFrameOnly = prepared.firstFrameOnly;
  }
  return document;
}
