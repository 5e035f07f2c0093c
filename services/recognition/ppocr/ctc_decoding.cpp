#include "services/recognition/ppocr/ctc_decoding.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <stdexcept>

namespace {

// Where the recogniser hesitates between a gap and a space it picks the gap, and English loses
// its spaces in blurred or compressed pictures: between letters or digits a space this likely
// counts. Beside a mark it must be likelier: the gaps around the narrow marks of a monospaced
// font ("--", "://") look like spaces.
constexpr float kSpaceChance = 0.03f;
constexpr float kSpaceChanceBesideMark = 0.08f;
// An underscore joins words: no guessed space beside it.
constexpr char kJoiner[] = "_";

// The length of the UTF-8 sequence that starts with byte, 0 when it starts none.
std::size_t SequenceLength(unsigned char byte) {
  if (byte < 0x80) return 1;
  if (byte >= 0xc2 && byte < 0xe0) return 2;
  if (byte >= 0xe0 && byte < 0xf0) return 3;
  if (byte >= 0xf0 && byte < 0xf5) return 4;
  return 0;
}

// The code point of one UTF-8 character of SequenceLength bytes.
char32_t CodePoint(const std::string& character) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(character.data());
  if (character.size() == 1) return bytes[0];
  char32_t c = bytes[0] & (0x7fu >> character.size());
  for (std::size_t i = 1; i < character.size(); ++i) c = c << 6 | (bytes[i] & 0x3fu);
  return c;
}

// Letters and digits, as the C library's Unicode tables tell them: the rest are marks.
bool IsWordCharacter(const std::string& character) {
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  return unicode && iswalnum_l(static_cast<wint_t>(CodePoint(character)), unicode);
}

}  // namespace

CharacterClasses::CharacterClasses(const std::string& dictionary) {
  std::size_t start = 0;
  while (start <= dictionary.size()) {
    std::size_t end = std::min(dictionary.find('\n', start), dictionary.size());
    std::string character = dictionary.substr(start, end - start);
    if (!character.empty() && character.back() == '\r') character.pop_back();
    const bool lastEmpty = end == dictionary.size() && character.empty();
    if (!lastEmpty) {
      if (character.empty() || SequenceLength(character[0]) != character.size()) {
        throw std::runtime_error("the recogniser's dictionary has a line that is not one character");
      }
      // The radical 丶 stands in no text: it is the ideographic comma misread.
      m_characters.push_back(character == "丶" ? "、" : character);
      m_isWord.push_back(IsWordCharacter(m_characters.back()));
    }
    start = end + 1;
  }
  m_characters.emplace_back(" ");
  m_isWord.push_back(false);
}

DecodedLine CharacterClasses::Decode(std::span<const float> chances) const {
  const std::size_t classes = size();
  const std::size_t space = classes - 1;
  DecodedLine line;
  double sum = 0;
  int count = 0;
  std::size_t last = 0;
  std::size_t previous = 0;  // the class of the last character written, 0 for none
  float gapSpaceChance = 0;  // the highest since the last character
  for (std::size_t step = 0; step + classes <= chances.size(); step += classes) {
    const std::span<const float> row = chances.subspan(step, classes);
    const std::size_t best = static_cast<std::size_t>(std::max_element(row.begin(), row.end()) -
                                                      row.begin());
    if (best == 0) gapSpaceChance = std::max(gapSpaceChance, row[space]);
    if (best != 0 && best != last) {
      const std::string& character = m_characters[best - 1];
      if (best != space && previous != 0 && previous != space &&
          m_characters[previous - 1] != kJoiner && character != kJoiner) {
        const bool words = m_isWord[previous - 1] && m_isWord[best - 1];
        if (gapSpaceChance >= (words ? kSpaceChance : kSpaceChanceBesideMark)) line.text += ' ';
      }
      line.text += character;
      previous = best;
      sum += row[best];
      ++count;
      gapSpaceChance = 0;
    }
    last = best;
  }
  line.confidence = count > 0 ? sum / count : 0;
  return line;
}
