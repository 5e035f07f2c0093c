#pragma once
// Process-wide state of the batch page (one per process): its items in list order and the row
// bookkeeping. Interface thread only; a queued job reaches its item through its own reference.
#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "client/tasks/batch_file_item.h"

// The list's items by id; ascending id is list order. The page owns them.
extern std::map<int, std::unique_ptr<BatchFileItem>> batchItems;
// The number the next row shows under "序列"; back to 1 when the list empties.
extern int rowNumber;
// The running job's row already has its running look.
extern bool runningRowShown;

inline constexpr std::size_t kMaxBatchItems = 100;

// A new item for an accepted picture: the next id, its name, file size text and the pixel size
// its header gives (read without decoding, so a folder of large scans is listed at once).
std::unique_ptr<BatchFileItem> MakeBatchFileItem(const std::wstring& path);
