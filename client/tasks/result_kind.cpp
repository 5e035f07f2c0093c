/*
 * Turns a batch's output choice into the result files to write, gives each kind its extension, and
 * builds the JSON form of one recognition. ResultJson goes through pages and lines once, filling
 * the nested page entries and, alongside them, one plain text of the whole document.
 */
#include "client/tasks/result_kind.h"

#include <json/json.h>

#include <memory>
#include <sstream>

#include "client/net/ocr_client.h"
#include "kit/win/encoding.h"

const wchar_t* ResultExtension(ResultKind kind) {
  switch (kind) {
    case ResultKind::kJson: return L".json";
    case ResultKind::kPdf: return L".pdf";
    case ResultKind::kText: break;
  }
  // Text is the fallback: kText and any value outside the enum end here.
  return L".txt";
}

std::vector<ResultKind> ResultKindsOf(BatchOutput output) {
  switch (output) {
    case BatchOutput::kPdf: return {ResultKind::kPdf};
    case BatchOutput::kTextAndPdf: return {ResultKind::kText, ResultKind::kPdf};
    case BatchOutput::kText: break;
  }
  return {ResultKind::kText};
}

std::string ResultJson(const std::wstring& source, int formatType, const DocumentRecognition& document) {
  const std::string separator = formatType == kFormatLines ? "\n" : "";
  Json::Value root(Json::objectValue);
  root["file"] = WideToUtf8(source);
  root["pdf"] = document.pdf;
  Json::Value pages(Json::arrayValue);
  std::string text;
  for (const RecognizedPage& page : document.pages) {
    Json::Value entry(Json::objectValue);
    entry["page"] = page.number;
    entry["width"] = page.width;
    entry["height"] = page.height;
    Json::Value lines(Json::arrayValue);
    std::string pageText;
    for (const RecognizedLine& line : page.lines) {
      Json::Value item(Json::objectValue);
      item["text"] = line.text;
      Json::Value& box = item["box"] = Json::Value(Json::arrayValue);
      for (const auto& corner : line.box) {
        Json::Value point(Json::arrayValue);
        point.append(corner[0]);
        point.append(corner[1]);
        box.append(point);
      }
      item["confidence"] = line.confidence;
      lines.append(item);
      // The separator waits until the page has text: "A", "B" give "A\nB", while empty lines at
      // the top add no break.
      pageText += (pageText.empty() ? "" : separator) + line.text;
    }
    entry["lines"] = lines;
    pages.append(entry);
    // Decided by the page's number, not its text, so a page without lines still adds its break.
    if (page.number > 1) text += "\n\n";
    text += pageText;
  }
  root["text"] = text;
  root["pages"] = pages;
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, root) + "\n";
}
