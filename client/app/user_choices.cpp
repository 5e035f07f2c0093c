/*
 * Translates the settings window's choices to and from short texts in the config file.
 * ReadUserChoices starts from the defaults in UserChoices and replaces a value only when the
 * stored text is recognised, or for free text when it is not empty. WriteUserChoices writes the
 * same keys back, so a new choice needs a key constant, a read and an entry in the write list.
 */
#include "client/app/user_choices.h"

#include <utility>

#include "kit/win/ini.h"

namespace {

constexpr wchar_t kSection[] = L"Settings";
constexpr wchar_t kRecognizeAfterCapture[] = L"recognizeAfterCapture";
constexpr wchar_t kCopyAfterRecognition[] = L"copyAfterRecognition";
constexpr wchar_t kHotKey[] = L"hotKey";
constexpr wchar_t kLanguage[] = L"language";
constexpr wchar_t kCloseAction[] = L"closeAction";
constexpr wchar_t kBatchOutput[] = L"batchOutput";

// Used for both reading and writing, so the two directions share one spelling.
constexpr std::pair<BatchOutput, const wchar_t*> kBatchOutputs[] = {
    {BatchOutput::kText, L"txt"}, {BatchOutput::kPdf, L"pdf"}, {BatchOutput::kTextAndPdf, L"txt,pdf"}};

const wchar_t* BatchOutputText(BatchOutput output) {
  for (const auto& [value, text] : kBatchOutputs)
    if (value == output) return text;
  return L"txt";
}

// Only "1" and "0" count; a missing key, an empty value or a word such as "yes" gives the
// fallback.
bool ReadFlag(const std::wstring& path, const wchar_t* key, bool fallback) {
  const std::wstring value = IniReadString(path, kSection, key, L"");
  if (value == L"1") return true;
  if (value == L"0") return false;
  return fallback;
}

std::wstring ReadText(const std::wstring& path, const wchar_t* key, const std::wstring& fallback) {
  std::wstring value = IniReadString(path, kSection, key, fallback);
  // A key that is present but empty also takes the fallback, so the hot key is not left blank.
  return value.empty() ? fallback : value;
}

}  // namespace

UserChoices ReadUserChoices(const std::wstring& configPath) {
  UserChoices choices;
  choices.recognizeAfterCapture =
      ReadFlag(configPath, kRecognizeAfterCapture, choices.recognizeAfterCapture);
  choices.copyAfterRecognition =
      ReadFlag(configPath, kCopyAfterRecognition, choices.copyAfterRecognition);
  choices.hotKey = ReadText(configPath, kHotKey, choices.hotKey);
  choices.language = ReadText(configPath, kLanguage, choices.language);
  const std::wstring close = IniReadString(configPath, kSection, kCloseAction, L"");
  // Text matching neither word leaves the default in place.
  if (close == L"quit") choices.closeAction = CloseAction::kQuit;
  if (close == L"tray") choices.closeAction = CloseAction::kToTray;
  const std::wstring output = IniReadString(configPath, kSection, kBatchOutput, L"");
  for (const auto& [value, text] : kBatchOutputs)
    if (output == text) choices.batchOutput = value;
  return choices;
}

bool WriteUserChoices(const std::wstring& configPath, const UserChoices& choices) {
  const std::pair<const wchar_t*, std::wstring> values[] = {
      {kRecognizeAfterCapture, choices.recognizeAfterCapture ? L"1" : L"0"},
      {kCopyAfterRecognition, choices.copyAfterRecognition ? L"1" : L"0"},
      {kHotKey, choices.hotKey},
      {kLanguage, choices.language},
      {kCloseAction, choices.closeAction == CloseAction::kQuit ? L"quit" : L"tray"},
      {kBatchOutput, BatchOutputText(choices.batchOutput)},
  };
  for (const auto& [key, value] : values) {
    // Stops at the first failure; the choices written before it stay in the file.
    if (!IniWriteString(configPath, kSection, key, value)) return false;
  }
  return true;
}
