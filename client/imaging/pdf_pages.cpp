/*
 * Opens PDF documents with poppler and turns their pages into pictures, either as JPEG files for
 * upload or as one Cairo surface to be shown. Both paths go through OpenDocument, which settles
 * the status, and through RenderResolution, which keeps a page within a pixel limit. An upload is
 * all or nothing: one page that fails removes the files already written.
 */
#include "client/imaging/pdf_pages.h"

#include <fcntl.h>
#include <unistd.h>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "client/imaging/upload_limits.h"
#include "kit/win/encoding.h"

namespace {

// poppler writes its complaints about a damaged file to standard error; the outcome says enough.
void SilencePoppler() {
  // The error function is set for the whole process, so once is enough, whichever thread comes
  // first.
  static std::once_flag once;
  std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

// The resolution at which a page of that many points holds no more than maxPixels (a pixel short,
// for the rounding of its sides).
double RenderResolution(const poppler::rectf& box, long long maxPixels) {
  // Page boxes are in points, 72 to the inch. A page of 720 by 720 points is 100 square inches;
  // with a limit of 1,000,000 pixels the root is 100, less one is 99, and the page becomes 990 by
  // 990 pixels.
  const double inches = (box.width() / 72) * (box.height() / 72);
  // An empty box would otherwise divide by zero below.
  if (inches <= 0) return kPdfRenderPixelsPerInch;
  return std::min(kPdfRenderPixelsPerInch, std::floor(std::sqrt(maxPixels / inches)) - 1);
}

// The pixel format matters to the callers: both copy the result as 32-bit pixels and turn down any
// other format.
void SetUp(poppler::page_renderer& renderer) {
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  renderer.set_image_format(poppler::image::format_argb32);
}

// The document, or why it cannot be read.
std::unique_ptr<poppler::document> OpenDocument(const std::wstring& path, PrepareStatus& status) {
  SilencePoppler();
  std::unique_ptr<poppler::document> document(poppler::document::load_from_file(WideToAnsi(path)));
  // A locked document has no catalogue to count pages in: poppler crashes when asked.
  status = !document                ? PrepareStatus::kDamaged
           : document->is_locked()  ? PrepareStatus::kEncrypted
           : document->pages() < 1  ? PrepareStatus::kDamaged
                                    : PrepareStatus::kReady;
  // A document is returned only with kReady, so callers need to test just the pointer.
  if (status != PrepareStatus::kReady) document.reset();
  return document;
}

bool RenderPage(const poppler::page& page, const poppler::page_renderer& renderer, const std::wstring& file,
                PageSize& size) {
  const double resolution = RenderResolution(page.page_rect(), kUploadMaxPixels);
  // A page so large that less than two pixels per inch would fit comes out at 0 or below and
  // cannot be rendered.
  if (resolution < 1) return false;
  poppler::image rendered = renderer.render_page(&page, resolution, resolution);
  if (!rendered.is_valid() || rendered.format() != poppler::image::format_argb32) return false;
  Image image;
  if (!image.CreateFromBits(reinterpret_cast<const unsigned char*>(rendered.const_data()), rendered.width(),
                            rendered.height(), rendered.bytes_per_row(), 32) ||
      !image.IncreaseBpp24())
    return false;
  // Converts pixels back to points, so the size does not depend on the resolution used: 2550
  // pixels at 300 per inch are 612 points.
  size = {rendered.width() * 72 / resolution, rendered.height() * 72 / resolution};
  return WriteUploadJpeg(image, file);
}

}  // namespace

bool IsPdfFile(const std::wstring& path) {
  // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer.
  const int file = open(WideToAnsi(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return false;
  char head[5] = {};
  // A file shorter than five bytes gives a short read and so counts as no PDF.
  const bool pdf = read(file, head, sizeof head) == sizeof head && std::memcmp(head, "%PDF-", 5) == 0;
  close(file);
  return pdf;
}

PreparedUpload PreparePdfForUpload(const std::wstring& source, const std::wstring& target, int pageLimit) {
  PreparedUpload prepared;
  const std::unique_ptr<poppler::document> document = OpenDocument(source, prepared.status);
  if (!document) return prepared;
  prepared.status = PrepareStatus::kDamaged;
  const int pages = document->pages();
  if (pages > pageLimit) {
    prepared.status = PrepareStatus::kTooManyPages;
    return prepared;
  }
  poppler::page_renderer renderer;
  SetUp(renderer);
  for (int number = 0; number < pages; ++number) {
    const std::unique_ptr<poppler::page> page(document->create_page(number));
    const std::wstring file = PagePath(target, number);
    PageSize size;
    if (!page || !RenderPage(*page, renderer, file, size)) {
      // The page that failed is not in the list yet, so its possibly half-written file is removed
      // separately.
      RemovePreparedFiles(prepared);
      std::remove(WideToAnsi(file).c_str());
      return {};
    }
    prepared.files.push_back(file);
    prepared.pageSizes.push_back(size);
  }
  prepared.status = PrepareStatus::kReady;
  return prepared;
}

PdfPageView RenderPdfPageForView(const std::wstring& path, int number, long long maxPixels) {
  PdfPageView view;
  const std::unique_ptr<poppler::document> document = OpenDocument(path, view.status);
  if (!document) return view;
  view.status = PrepareStatus::kDamaged;
  view.pages = document->pages();
  // A number out of range gives no page; the page count is already set, so the caller still learns
  // it.
  const std::unique_ptr<poppler::page> page(number >= 0 && number < view.pages ? document->create_page(number) : nullptr);
  if (!page) return view;
  // At a screen's resolution: the page is seen at the size it would have on paper.
  const double resolution = std::min(kPdfViewPixelsPerInch, RenderResolution(page->page_rect(), maxPixels));
  poppler::page_renderer renderer;
  SetUp(renderer);
  poppler::image rendered = renderer.render_page(page.get(), resolution, resolution);
  if (!rendered.is_valid() || rendered.format() != poppler::image::format_argb32) return view;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, rendered.width(), rendered.height());
  // Cairo reports failure through an error surface, not a null pointer, and that surface is
  // released like any other.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return view;
  }
  // Both hold 32-bit native-endian pixels with the alpha byte on top; the paper is opaque.
  unsigned char* data = cairo_image_surface_get_data(surface);
  // Rows are copied one by one because the two pictures may pad their rows differently.
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < rendered.height(); ++y)
    std::memcpy(data + static_cast<std::size_t>(y) * stride, rendered.const_data() + y * rendered.bytes_per_row(),
                static_cast<std::size_t>(rendered.width()) * 4);
  // Cairo must be told that the pixels were written behind its back.
  cairo_surface_mark_dirty(surface);
  view.surface = surface;
  view.status = PrepareStatus::kReady;
  return view;
}
