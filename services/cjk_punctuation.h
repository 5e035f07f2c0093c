#pragma once
// Chinese text is set with full-width punctuation, and the engines read some of it as the
// ASCII marks of the same shape; those marks go back to full width where Chinese stands beside
// them.
#include <string>

// The UTF-8 line with , ; : ! ? full-width after a CJK character, ( full-width before or after
// one, and ) full-width when its ( is, or after a CJK character when it has none; an angle
// bracket 〈 closed by a parenthesis becomes （.
std::string FullWidthPunctuationInCjk(const std::string& utf8);
