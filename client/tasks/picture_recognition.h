#pragma once
// One picture or PDF through the recognition service: prepared to fit it, each page recognised,
// the pages' texts in order with a blank line between them.
#include <functional>
#include <string>
#include <vector>

#include "client/imaging/pdf_pages.h"
#include "client/net/ocr_client.h"

struct RecognitionRequest {
  int formatType = 0;
  std::string language = "auto";  // BCP 47 tag sent with each page
  int pageLimit = kDefaultPdfPageLimit;
  bool searchablePdf = false;  // also lay the pages out as a searchable PDF
  // After each page, on the recognising thread: pages done and pages in all.
  std::function<void(int, int)> onPage;
  // On the recognising thread, each time a retry is waited for (the pages show that they wait).
  std::function<void()> onRetryWait;
};

struct RecognizedPage {
  int number = 0;  // from 1
  int width = 0;   // pixels of the picture sent, which the boxes are in
  int height = 0;
  std::vector<RecognizedLine> lines;
};

struct DocumentRecognition {
  RecognitionOutcome outcome;  // the text of every page
  bool pdf = false;            // the input was a PDF document
  std::vector<RecognizedPage> pages;
  std::string searchablePdf;  // the PDF file's bytes, when asked for
};

// preparedPath is where the prepared JPEG goes (further pages beside it); none is left behind.
// Once cancel is called off, no further page is sent and the outcome is kCancelled. A page that
// met an outage is sent again within the retry policy's time for the document.
DocumentRecognition RecognizeDocument(const RecognitionRequest& request, const std::wstring& picture,
                                      const std::wstring& preparedPath, const CancelFlag* cancel = nullptr);
