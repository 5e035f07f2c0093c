#pragma once
// The recogniser's class chances of one line made into text (greedy CTC decoding), with the
// space rules of small and blurred screen text.
#include <span>
#include <string>
#include <vector>

struct DecodedLine {
  std::string text;         // UTF-8
  double confidence = 0;    // the mean chance of its characters
};

// The recogniser's classes: 0 is the gap (CTC's blank), then the dictionary's characters in
// its order, then the space.
class CharacterClasses {
 public:
  // The dictionary file's text, one character per line. Throws std::runtime_error when a line
  // holds other than one character.
  explicit CharacterClasses(const std::string& dictionary);
  // The classes a recogniser output must have: the gap, the characters and the space.
  std::size_t size() const { return m_characters.size() + 1; }

  // chances: steps x size() values, one row of class chances per step.
  DecodedLine Decode(std::span<const float> chances) const;

 private:
  std::vector<std::string> m_characters;  // class i + 1; the last one is the space
  std::vector<bool> m_isWord;              // whether m_characters[i] is a letter or digit
};
