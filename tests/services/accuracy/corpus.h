#pragma once
// The accuracy corpus, drawn at test time from real sentences in Debian's CJK fonts: single
// blocks clean and degraded (noise, JPEG, blur, small), two-column pages, small interface text
// with white-on-colour buttons.
#include <string>
#include <vector>

struct CorpusPicture {
  std::string group;
  std::string name;
  std::string bytes;               // the picture file
  std::vector<std::string> lines;  // the text drawn, in reading order
};

// Every picture of the corpus, groups in a fixed order; throws std::runtime_error when the
// sentences or fonts are missing or drawing fails.
std::vector<CorpusPicture> RenderedCorpus();
