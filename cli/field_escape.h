#pragma once
// Fields of the recogniser's tab-separated lines: whatever bytes a file name holds, a field
// never holds a tab, a line break or bytes the locale cannot show.
#include <string>
#include <string_view>

// "\\" for a backslash, "\t", "\n", "\r", and "\xHH" for any other control byte or byte that is
// not part of a printable character of the locale's character set.
std::string EscapeField(std::string_view bytes);
