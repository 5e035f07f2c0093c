/*
 * Holds at most one pending path in a mutex-guarded slot; taking it empties the slot.
 */
#include "client/main/open_request.h"

#include <mutex>

namespace {

std::mutex g_requestLock;
std::optional<std::wstring> g_request;

}  // namespace

void RequestPictureOpen(std::wstring path) {
  std::lock_guard<std::mutex> hold(g_requestLock);
  g_request = std::move(path);
}

std::optional<std::wstring> TakePictureOpenRequest() {
  std::lock_guard<std::mutex> hold(g_requestLock);
  std::optional<std::wstring> request = std::move(g_request);
  // A moved-from optional still has a value, so only this reset empties the slot.
  g_request.reset();
  return request;
}

bool PictureOpenRequested() {
  std::lock_guard<std::mutex> hold(g_requestLock);
  return g_request.has_value();
}
