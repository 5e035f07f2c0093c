// Character accuracy on Japanese, Traditional Chinese, Korean and French lines from Debian's
// translated manual pages, drawn in Noto CJK (French in Noto Sans), each read through a real
// server with its language chosen, and without a language for comparison: the figures are
// printed, and the chosen language must read 95 % or more.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <thread>

#include "services/recognition/language_choice.h"
#include "services/recognition/tesseract_engine.h"
#include "tests/services/accuracy/char_accuracy.h"
#include "tests/services/accuracy/man_text.h"
#include "tests/services/cloud_service.h"
#include "tests/services/page_picture.h"

namespace {

// lines is a function, so a language's text is fetched only when its turn comes.
struct Language {
  const char* tag;
  const char* font;
  std::function<std::vector<std::string>()> lines;
};

constexpr double kLeastAccuracy = 0.95;

struct Sample {
  std::string picture;
  std::vector<std::string> lines;
};

constexpr std::size_t kLinesPerPicture = 3;

// Cuts the lines into pictures of three and drops an incomplete rest: 25 lines would give 8
// pictures and leave the last line out.
std::vector<Sample> Samples(const Language& language) {
  const std::vector<std::string> lines = language.lines();
  std::vector<Sample> samples;
  for (std::size_t first = 0; first + kLinesPerPicture <= lines.size(); first += kLinesPerPicture) {
    PageText text{.x = 40, .y = 40, .fontFamily = language.font, .fontPixels = 28};
    text.lines.assign(lines.begin() + first, lines.begin() + first + kLinesPerPicture);
    const auto [width, height] = TextSize(text);
    // The 80 added is 40 on each side, matching the text's x and y, so the text has an even
    // margin.
    samples.push_back({RenderPage({.width = width + 80, .height = height + 80, .texts = {text}}), text.lines});
    EXPECT_FALSE(samples.back().picture.empty()) << language.tag;
  }
  return samples;
}

// The request body the client sends for a language: the picture's with a "language" member.
std::string BodyWithLanguage(const std::string& picture, const std::string& tag) {
  std::string body = ImageRequestBody(picture);
  // Inserts right after the first brace, so {"a": 1} becomes {"language": "ja", "a": 1}. The
  // trailing comma relies on the object having at least one member already.
  if (!tag.empty()) body.insert(body.find('{') + 1, "\"language\": \"" + tag + "\", ");
  return body;
}

// Two threads share the pictures, one taking the even and the other the odd indexes. errors has
// its full size before they start and each thread writes only its own elements, so no lock is
// needed.
CharErrors Score(const CloudClient& client, const std::string& token, const std::vector<Sample>& samples,
                 const std::string& tag) {
  std::vector<CharErrors> errors(samples.size());
  std::vector<std::jthread> senders;
  for (std::size_t first : {0, 1}) {
    senders.emplace_back([&, first] {
      for (std::size_t i = first; i < samples.size(); i += 2) {
        const HttpsReply reply = client.Recognize(token, BodyWithLanguage(samples[i].picture, tag));
        EXPECT_EQ(reply.status, 200) << tag << " picture " << i << ": " << reply.body;
        // A refused request is compared with no lines at all, so its error body is never taken for
        // recognised text.
        errors[i] = CompareText(samples[i].lines, reply.status == 200 ? WordsOf(reply) : std::vector<std::string>{});
        if (!tag.empty() && errors[i].Accuracy() < kLeastAccuracy) {
          std::string read;
          for (const std::string& line : WordsOf(reply)) read += "\n    " + line;
          std::printf("%s picture %zu: %.1f %%, read:%s\n", tag.c_str(), i, 100 * errors[i].Accuracy(), read.c_str());
        }
      }
    });
  }
  // Destroying the jthreads joins them; without this the sum below would read errors while they
  // are still being written.
  senders.clear();
  CharErrors all;
  for (const CharErrors& one : errors) all += one;
  return all;
}

}  // namespace

TEST(LanguageAccuracyTest, EachLanguageReadsWellWithItsLanguageChosen) {
  const Language languages[] = {
      {"ja", "Noto Sans CJK JP", [] { return JapaneseManLines(24, 16); }},
      {"zh-Hant", "Noto Sans CJK TC", [] { return TraditionalChineseManLines(24, 16); }},
      {"ko", "Noto Sans CJK KR", [] { return KoreanManLines(24, 30); }},
      {"fr", "Noto Sans", [] { return FrenchManLines(24, 40); }},
  };
  // One server and one token serve all the languages, both with and without a language chosen.
  LocalServer server({}, {"--recognition-timeout", "600"});
  CloudClient client(server);
  const std::string token = client.Token();
  std::printf("%-8s %10s %10s %8s\n", "language", "chosen", "auto", "chars");
  for (const Language& language : languages) {
    const std::vector<Sample> samples = Samples(language);
    const CharErrors chosen = Score(client, token, samples, language.tag);
    const CharErrors automatic = Score(client, token, samples, "");
    std::printf("%-8s %9.1f%% %9.1f%% %8zu\n", language.tag, 100 * chosen.Accuracy(), 100 * automatic.Accuracy(),
                chosen.length);
    // Only the run with a chosen language has to reach the limit; the automatic one is printed for
    // comparison and may fall below it.
    EXPECT_GE(chosen.Accuracy(), kLeastAccuracy) << language.tag;
  }
}

TEST(LanguageAccuracyTest, EachLanguageHasItsTesseractModels) {
  // An empty string stands for a tag without models of its own, which covers auto, zh-Hans and en
  // as well as an unknown tag. JA beside ja shows that case does not matter.
  const std::pair<const char*, const char*> cases[] = {
      {"auto", ""},          {"zh-Hans", ""},           {"en", ""},
      {"ja", "jpn+jpn_vert+eng"}, {"JA", "jpn+jpn_vert+eng"}, {"ko", "Hangul+eng"},
      {"zh-Hant", "chi_tra+chi_tra_vert+eng"}, {"fr", "fra+eng"}, {"xx-Unknown", ""},
  };
  for (const auto& [tag, models] : cases) EXPECT_EQ(TesseractLanguagesFor(tag), models) << tag;
}

// A language's engines are loaded once, as many as the pictures recognised at once.
TEST(LanguageAccuracyTest, ALanguageHasAnEngineForEachPictureAtOnce) {
  TesseractEngine own(1);
  // The addresses compared below prove that engines are reused: DE must give the very object made
  // for de, while auto must give back the caller's own engine instead of making one.
  RecognitionEngine& german = EngineForLanguage(own, "de", 2);
  EXPECT_EQ(german.PicturesAtOnce(), 2u);
  EXPECT_EQ(&EngineForLanguage(own, "DE", 2), &german);
  EXPECT_EQ(&EngineForLanguage(own, "auto", 2), &own);
}
