/*
 * Finds the three model files relative to the running executable, so the answer does not depend on
 * the working directory; success means each was a regular file when checked.
 */
#include "services/recognition/ppocr/ppocr_files.h"

#include <system_error>

namespace fs = std::filesystem;

std::optional<PpocrFiles> FindPpocrFiles(std::string& why) {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    why = "the server's own folder cannot be told";
    return std::nullopt;
  }
  const fs::path beside = program.parent_path() / "ppocr";
  const fs::path built =
      program.parent_path().parent_path() / "share" / "pelornocr-server" / "ppocr";
  // The folder's existence alone decides: an incomplete ppocr folder beside the program fails
  // below and does not fall back to share.
  const fs::path folder = fs::is_directory(beside) ? beside : built;
  PpocrFiles files{.detector = folder / "ch_PP-OCRv4_det_infer.onnx",
                   .recogniser = folder / "ch_PP-OCRv4_rec_infer.onnx",
                   .dictionary = folder / "ppocr_keys_v1.txt"};
  for (const fs::path& file : {files.detector, files.recogniser, files.dictionary}) {
    if (!fs::is_regular_file(file)) {
      why = "the PP-OCR models are not installed in " + folder.string();
      return std::nullopt;
    }
  }
  return files;
}
