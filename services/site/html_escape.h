#pragma once
// Text placed into HTML.
#include <string>
#include <string_view>

// text with &, <, >, " and ' replaced by character references.
std::string HtmlEscape(std::string_view text);
