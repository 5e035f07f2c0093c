#pragma once
// Parsing of layout attribute values.
#include <string>
#include <vector>

#include "kit/ui/types.h"

namespace kitui {

// "#AARRGGBB" or "#RRGGBB" (opaque); 0 for anything else.
DWORD ParseColor(const std::wstring& value);
bool ParseBool(const std::wstring& value);
int ParseInt(const std::wstring& value);
// Up to four comma-separated integers; missing ones are 0.
RECT ParseRect(const std::wstring& value);
SIZE ParseSize(const std::wstring& value);
std::vector<int> ParseInts(const std::wstring& value);
// Splits name="value" (or name='value') pairs, as in a Default element's value.
std::vector<std::pair<std::wstring, std::wstring>> ParseAttributeList(const std::wstring& list);

}  // namespace kitui
