/*
 * Numbers batch items from one atomic counter shared by threads.
 */
#include "client/tasks/batch_file_item.h"

int NextBatchItemId() {
  static std::atomic<int> lastId{0};
  return ++lastId;
}
