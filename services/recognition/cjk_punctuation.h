#pragma once
// Chinese and Japanese text is set with full-width punctuation, Latin text (and Korean) with
// ASCII marks; the engines read either where the other stands. Each mark takes the width of
// the text around it.
#include <string>

// The UTF-8 line with its punctuation fitted to the characters beside it (the nearest ones that
// are not spaces; "set wide" is IsSetWithoutSpaces but not a full-width letter or digit):
// , ; : ! ? full-width after a character set wide; ( full-width before or after one, and )
// full-width when its ( is, or after one when it has none; full-width marks, letters and digits
// ASCII where neither side is set wide, a ） as its bracket is; an angle bracket 〈 closed by
// a parenthesis is that parenthesis.
std::string PunctuationForScript(const std::string& utf8);
