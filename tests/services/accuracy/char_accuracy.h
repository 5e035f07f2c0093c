#pragma once
// Character accuracy of recognised text against the text drawn: one minus the edit distance
// over the drawn text's length, in characters. Line breaks and spaces count as one space, and
// spaces beside Chinese characters not at all: how an engine splits lines and whether it sets a
// space between Chinese and Latin letters are layout, not reading.
#include <cstddef>
#include <string>
#include <vector>

struct CharErrors {
  std::size_t errors = 0;  // edit distance
  std::size_t length = 0;  // characters of the drawn text
  double Accuracy() const { return length == 0 ? 1.0 : 1.0 - double(errors) / double(length); }
  CharErrors& operator+=(const CharErrors& other) {
    errors += other.errors;
    length += other.length;
    return *this;
  }
};

CharErrors CompareText(const std::vector<std::string>& drawn,
                       const std::vector<std::string>& read);

// The same counted in any order: the characters drawn and read as two heaps, the errors those
// missing from one heap or the other, whichever are more (what no order of the read text could
// make right).
CharErrors CompareCharacters(const std::vector<std::string>& drawn,
                             const std::vector<std::string>& read);
