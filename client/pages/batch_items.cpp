/*
 * Holds the batch page's shared list state and builds new items, which are returned to the caller
 * without being put into batchItems.
 */
#include "client/pages/batch_items.h"

#include <optional>

#include "client/app/file_utils.h"
#include "client/imaging/picture_format.h"
#include "kit/image/header_size.h"
#include "kit/win/encoding.h"
#include "kit/win/folders.h"

std::map<int, std::unique_ptr<BatchFileItem>> batchItems;
int rowNumber = 1;
bool runningRowShown = false;

namespace {

std::wstring PictureSizeText(const std::wstring& path) {
  // The extension decides which header format is read. A size shows as 1920*1080; when none is
  // found the text stays empty and the item is still made.
  const std::optional<PixelSize> size = ReadHeaderSize(WideToAnsi(path), ImageFormatFromExtension(path));
  return size ? std::to_wstring(size->width) + L"*" + std::to_wstring(size->height) : std::wstring();
}

}  // namespace

std::unique_ptr<BatchFileItem> MakeBatchFileItem(const std::wstring& path) {
  auto item = std::make_unique<BatchFileItem>();
  item->id = NextBatchItemId();
  item->sizeText = FormatSizeText(GetFileSizeBytes(path));
  item->fileName = FileNameOf(path);
  item->fullPath = path;
  item->pictureSizeText = PictureSizeText(path);
  item->status = NotStarted;
  return item;
}
