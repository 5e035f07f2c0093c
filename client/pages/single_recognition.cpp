#include "client/pages/single_recognition.h"

#include "client/tasks/picture_recognition.h"
#include "client/tasks/result_file.h"
#include "kit/win/encoding.h"

SingleRecognitionOutcome RunSingleRecognition(const SingleRecognitionJob& job) {
  return RecognizeAndWrite(job.formatType, job.useCut ? job.cutPath : job.picturePath, job.preparedPath,
                           job.resultPath);
}

SingleRecognitionOutcome RecognizeAndWrite(int formatType, const std::wstring& picture, const std::wstring& preparedPath,
                                           const std::wstring& resultPath) {
  SingleRecognitionOutcome outcome;
  const RecognitionOutcome recognition = RecognizePicture(formatType, picture, preparedPath);
  outcome.failure = recognition.failure;
  const std::string& text = recognition.text;
  if (text.empty()) return outcome;
  outcome.recognised = true;
  outcome.written = WriteResultFile(resultPath, ResultFileText(text));
  outcome.text = AnsiToWide(text.data(), text.size());
  if (!outcome.text.empty() && outcome.text.front() == L'\xFEFF') outcome.text.erase(0, 1);
  return outcome;
}

std::wstring SingleResultPath(const std::wstring& picturePath, const std::wstring& folder) {
  const std::wstring fileName = picturePath.substr(picturePath.find_last_of(L'/') + 1);
  return folder + ResultBaseName(fileName) + L".txt";
}

std::string ResultFileText(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  out += "\r\n";
  return out;
}
