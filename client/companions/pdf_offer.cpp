/*
 * Starts the converter if it is already on disk; otherwise a transfer thread asks for the product
 * information, downloads the installer, compares digests and runs it.
 */
#include "client/companions/pdf_offer.h"

#include <filesystem>
#include <system_error>

#include "client/account/account_reply.h"
#include "client/app/app_globals.h"
#include "client/companions/companion_start.h"
#include "client/companions/file_md5.h"
#include "client/companions/pdf_converter.h"
#include "client/companions/run_installer.h"
#include "client/net/http.h"
#include "client/net/transfer_threads.h"
#include "kit/win/encoding.h"

PdfOfferOutcome OfferPdfConverter(std::shared_ptr<PdfOfferListener> listener) {
  const std::wstring converter = GetPdfConverterPath();
  std::error_code ec;
  // With no uninstall entry the path is empty, which names no file, so the offer below goes ahead.
  if (std::filesystem::exists(WideToAnsi(converter), ec)) {
    StartCompanion(converter, {});
    return PdfOfferOutcome::kStartedInstalled;
  }
  listener->ShowOfferBusy();
  StartCompanion(g_statsPath, {kStatsPdfDownloadSwitch});
  // The lambda holds its own shared_ptr, so the listener outlives this call.
  StartTransferThread([listener] { RunPdfOffer(*listener); });
  return PdfOfferOutcome::kOfferStarted;
}

void RunPdfOffer(PdfOfferListener& listener) {
  // A rejected answer ends the offer too, so the button comes back and can be tried again.
  if (ParseProductInfo(HttpGetServiceText(&ProductInfoApiUrl).text) == 0) {
    // If no file results, its digest is empty and never matches, so nothing is run.
    HttpDownloadFile(g_productInfo.pdfdlurl, g_pdfInstallerPath);
    if (DigestMatches(FileMd5Hex(g_pdfInstallerPath), g_productInfo.pdfmd5) &&
        MakeExecutable(g_pdfInstallerPath))
      RunPdfInstaller(g_productInfo.pdfparam);
  }
  listener.OfferDone();
}
