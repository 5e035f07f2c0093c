#include "services/recognition/language_choice.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>

#include "services/recognition/tesseract_engine.h"

namespace {

struct LanguageModels {
  std::string_view tag;  // lower case
  std::string_view tesseract;
  tesseract::PageSegMode layout = tesseract::PSM_AUTO;
  std::string_view hangulWords;  // the model reading again the words read without Hangul
};

// PP-OCR's models read simplified Chinese and English; these need models of their own.
constexpr LanguageModels kModels[] = {
    {"zh-hant", "chi_tra+chi_tra_vert+eng"},
    {"ja", "jpn+jpn_vert+eng"},
    // Debian's Hangul script model reads the Latin words of Korean text that its Korean model
    // garbles, and reading again the Hangul words read as English ones mends most of the rest
    // (60 manual page lines: 95.9 % of characters, against 92.5 % as kor+eng). Tesseract's
    // page layout loses whole blocks of Hangul set at screen sizes (24 pictures of manual page
    // lines: 364 of 657 characters read, against 675 as one block).
    {"ko", "Hangul+eng", tesseract::PSM_SINGLE_BLOCK, "Hangul"},
    {"fr", "fra+eng"},
    {"de", "deu+eng"},
    {"es", "spa+eng"},
    {"it", "ita+eng"},
    {"pt", "por+eng"},
};

// A word read in English replaces the first language's reading only where it is both more
// certain and better rated, not because it is in English's dictionary while the other is not in
// its own: short capitals ("SAS") are English words, and Korean words with their endings are
// rarely in Korean's.
const TesseractSettings kSettings = {{"classify_max_certainty_margin", "0"}};

// Tesseract engines by their languages; an entry without an engine could not be loaded.
std::mutex g_lock;
std::map<std::string, std::unique_ptr<TesseractEngine>> g_engines;

const LanguageModels* ModelsFor(const std::string& tag) {
  std::string lowered = tag;
  std::ranges::transform(lowered, lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const LanguageModels& models : kModels)
    if (models.tag == lowered) return &models;
  return nullptr;
}

}  // namespace

std::string TesseractLanguagesFor(const std::string& tag) {
  const LanguageModels* models = ModelsFor(tag);
  return models ? std::string(models->tesseract) : std::string();
}

RecognitionEngine& EngineForLanguage(RecognitionEngine& own, const std::string& tag, std::size_t picturesAtOnce) {
  const LanguageModels* models = ModelsFor(tag);
  if (!models) return own;
  const std::string languages(models->tesseract);
  std::lock_guard guard(g_lock);
  auto found = g_engines.find(languages);
  if (found == g_engines.end()) {
    std::unique_ptr<TesseractEngine> engine;
    try {
      engine = std::make_unique<TesseractEngine>(std::max<std::size_t>(picturesAtOnce, 1), languages, models->layout,
                                                 kSettings, std::string(models->hangulWords));
    } catch (const std::runtime_error& error) {
      std::fprintf(stderr, "pelornocr-server: %s; %s is read by %s\n", error.what(), tag.c_str(), own.Name().c_str());
    }
    found = g_engines.emplace(languages, std::move(engine)).first;
  }
  return found->second ? *found->second : own;
}
