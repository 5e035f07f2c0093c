/*
 * Reads the PDF converter's description from a JSON file in the data folder and checks it before
 * anything is returned. The three texts must be present, the installer must have a plain file
 * name, and that file must exist beside the JSON file.
 */
#include "services/update/pdf_product.h"

#include <json/json.h>

#include "services/front/json_reply.h"
#include "services/store/file_io.h"
#include "services/update/served_file.h"

std::optional<PdfProduct> LoadPdfProduct(const std::filesystem::path& dataFolder,
                                         std::string& error) {
  const std::filesystem::path folder = dataFolder / kPdfProductFolder;
  const std::filesystem::path file = folder / kPdfProductFile;
  // The message begins with the file's path and each failure appends its reason; only success
  // clears it, so a non-empty error always goes with an empty result.
  error = file.string() + ": ";
  std::optional<std::string> text = ReadWholeFile(file);
  Json::Value root;
  if (!text || !ParseJsonObject(*text, root)) {
    error += "missing or not a JSON object";
    return std::nullopt;
  }
  const Json::Value* name = StringAt(root, {"pdfname"});
  const Json::Value* param = StringAt(root, {"pdfparam"});
  const Json::Value* installer = StringAt(root, {"installer"});
  if (!name || !param) {
    error += "\"pdfname\" and \"pdfparam\" must be texts";
    return std::nullopt;
  }
  // This must pass before the name is joined to the folder: a plain name holds no slash and does
  // not begin with a dot, so the path stays inside the folder.
  if (!installer || !IsPlainFileName(installer->asString())) {
    error += "\"installer\" must be a plain file name";
    return std::nullopt;
  }
  std::error_code missing;
  PdfProduct product{name->asString(), param->asString(), folder / installer->asString()};
  if (!std::filesystem::is_regular_file(product.installer, missing)) {
    error += "the installer " + installer->asString() + " is missing";
    return std::nullopt;
  }
  error.clear();
  return product;
}
