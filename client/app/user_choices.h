#pragma once
// The choices of the settings window, kept in config.ini's "Settings" section beside the channel.
#include <string>

enum class CloseAction { kToTray, kQuit };
// What the batch page's rows leave ("输出为"): the text, a searchable PDF, or both.
enum class BatchOutput { kText, kPdf, kTextAndPdf };

struct UserChoices {
  bool recognizeAfterCapture = true;  // "截图后自动识别"
  bool copyAfterRecognition = true;   // "识别后复制到剪贴板"
  std::wstring hotKey = L"ctrl+2";    // as the hot-key field shows it
  std::wstring language = L"auto";    // a BCP 47 tag, or "auto"
  CloseAction closeAction = CloseAction::kToTray;
  BatchOutput batchOutput = BatchOutput::kText;
};

// The choices in the file; each missing or unreadable value keeps its default.
UserChoices ReadUserChoices(const std::wstring& configPath);
// Writes every choice, keeping the file's other lines. False when the file cannot be written or a
// value would not read back (a line break in it).
bool WriteUserChoices(const std::wstring& configPath, const UserChoices& choices);
