/*
 * Checks region names against explicit ASCII ranges, independent of locale; a dot or capital
 * fails.
 */
#include "client/net/cloud_region.h"

#include <algorithm>

bool IsCloudRegionName(const std::string& region) {
  return !region.empty() && region.size() <= 32 && std::all_of(region.begin(), region.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
         });
}
