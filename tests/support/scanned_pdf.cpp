/*
 * Builds an image-only PDF by running command-line tools, and works out which words identify each
 * page. The manual page of ls becomes a PDF; each page's text is read from it before the page is
 * rendered, degraded and kept as a picture. The pictures are then joined in page order. Every tool
 * goes through ShellOutput, so the first failing command ends the work with an exception.
 */
#include "tests/support/scanned_pdf.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// The quotes keep the shell from splitting a path at spaces.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

}  // namespace

std::string ShellOutput(const std::string& command) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  // A nonzero status discards the output already read.
  if (pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
  return out;
}

std::vector<std::string> WordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  // The added space ends a word that runs up to the end of the text: "Files2 in" gives "files" and
  // "in".
  for (const char c : text + " ") {
    if (std::isalpha(static_cast<unsigned char>(c))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

ScannedPdf MakeScannedPdf(const fs::path& folder, int pages) {
  ScannedPdf scanned;
  const fs::path source = folder / "manual.pdf";
  ShellOutput("man -Tpdf ls > " + Quoted(source) + " 2>/dev/null");
  std::map<std::string, int> pagesHolding;
  std::vector<std::set<std::string>> words(pages);
  for (int page = 1; page <= pages; ++page) {
    const std::string number = std::to_string(page);
    // insert's second is true only for a word new to this page, so pagesHolding counts pages, not
    // occurrences: three times on page 1 and once on page 2 makes 2.
    for (const std::string& word : WordsOf(ShellOutput("pdftotext -f " + number + " -l " + number + " " +
                                                       Quoted(source) + " -")))
      if (word.size() >= 8 && words[page - 1].insert(word).second) ++pagesHolding[word];
    const fs::path rendered = folder / ("rendered-" + number);
    // With -singlefile no page number is added to the name, so convert finds exactly
    // rendered-N.pgm.
    ShellOutput("pdftoppm -r 150 -gray -f " + number + " -l " + number + " -singlefile " + Quoted(source) + " " +
                Quoted(rendered));
    const fs::path picture = folder / ("scan-" + number + ".jpg");
    ShellOutput("convert " + Quoted(rendered.string() + ".pgm") + " -rotate 0.3 -attenuate 0.4 +noise Gaussian " +
                "-quality 75 " + Quoted(picture));
    scanned.pages.push_back(picture);
  }
  // Runs after the page loop because a word is known to be unique only once all pages are counted.
  // A page without such words still gets an empty entry, keeping pageWords in step with pages.
  for (const std::set<std::string>& held : words) {
    std::vector<std::string>& own = scanned.pageWords.emplace_back();
    for (const std::string& word : held)
      if (pagesHolding[word] == 1) own.push_back(word);
  }
  scanned.pdf = folder / "scanned.pdf";
  std::string pictures;
  for (const fs::path& picture : scanned.pages) pictures += " " + Quoted(picture);
  ShellOutput("img2pdf --imgsize 150dpi" + pictures + " -o " + Quoted(scanned.pdf));
  return scanned;
}
