#pragma once
// The PDF converter offer behind the main window's "pdfconvertbtn": start the installed converter,
// or fetch the product information, download its installer, check its digest and run it.
#include <memory>

// The main window's side of an offer. Both calls come from the offer's caller or its thread; the
// window marshals them onto the interface thread (OfferDone is its blocking UM_PDF_OFFER_DONE).
class PdfOfferListener {
 public:
  virtual ~PdfOfferListener() = default;
  // Hide "pdfconvertbtn", show "pdfconvertgif".
  virtual void ShowOfferBusy() = 0;
  // The offer has ended: show the button again.
  virtual void OfferDone() = 0;
};

enum class PdfOfferOutcome { kStartedInstalled, kOfferStarted };

// Starts the installed converter, or tells listener the offer is busy, starts the statistics
// program with "-PLOCRPDFDL" and runs RunPdfOffer on a detached thread. Returns at once.
PdfOfferOutcome OfferPdfConverter(std::shared_ptr<PdfOfferListener> listener);

// The offer thread's work: product information, download to g_pdfInstallerPath, digest check,
// installer run when the digest matched, then listener.OfferDone() in every case.
void RunPdfOffer(PdfOfferListener& listener);
