/*
 * Stars out a number's middle, keeping its length: 7 characters show 2, hide 3, show 2.
 */
#include "client/account/masked_mobile.h"

std::wstring MaskedMobile(const std::wstring& mobile) {
  const std::size_t size = mobile.size();
  const std::size_t head = size >= 11 ? 3 : size / 3, tail = size >= 11 ? 4 : size / 3;
  if (size == 0) return mobile;
  // One or two characters round down to no visible ends.
  if (head + tail == 0) return std::wstring(size, L'*');
  return mobile.substr(0, head) + std::wstring(size - head - tail, L'*') + mobile.substr(size - tail);
}
