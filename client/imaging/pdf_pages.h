#pragma once
// PDF documents as pictures for recognition: each page rendered with poppler.
#include <string>

#include "client/imaging/picture_prep.h"

// Pages are rendered at this resolution; print-size text is then as tall as the recogniser
// reads best.
inline constexpr double kPdfRenderPixelsPerInch = 300;
// Pages are shown at this resolution.
inline constexpr double kPdfViewPixelsPerInch = 96;
// The pages of one document recognised when nothing else is set.
inline constexpr int kDefaultPdfPageLimit = 200;

// A file that begins as a PDF document does ("%PDF-").
bool IsPdfFile(const std::wstring& path);

// PrepareForUpload for a PDF: every page rendered at kPdfRenderPixelsPerInch (less for a page
// that would pass the service's pixel limit) and written as page files the same way; a page's
// size is the document's own. kEncrypted for a document that needs a password, kTooManyPages
// for one of more than pageLimit pages, kDamaged for one poppler cannot read.
PreparedUpload PreparePdfForUpload(const std::wstring& source, const std::wstring& target, int pageLimit);

struct PdfPageView {
  PrepareStatus status = PrepareStatus::kDamaged;
  cairo_surface_t* surface = nullptr;  // the caller's; RGB24, at most maxPixels
  int pages = 0;
};

// Page number (from 0) of the document rendered to be shown, scaled to at most maxPixels.
PdfPageView RenderPdfPageForView(const std::wstring& path, int number, long long maxPixels);
