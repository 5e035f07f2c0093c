/*
 * Fills a data folder with a sample PDF converter and, on request, a sample release. Both consist
 * of a JSON description and a small shell script in place of an installer, laid out with the
 * folder and file names that LoadPdfProduct and LoadRelease read. The public functions write only
 * where nothing exists yet, so files already there are kept.
 */
#include "services/update/sample_files.h"

#include <json/json.h>

#include "services/store/file_io.h"
#include "services/update/pdf_product.h"
#include "services/update/release.h"

namespace {

// The version goes into the file name and the JSON as given; LoadRelease accepts the result only
// if it is a dotted decimal version.
void WriteRelease(const std::filesystem::path& dataFolder, const std::string& version) {
  const std::filesystem::path folder = dataFolder / kReleasesFolder / kSampleChannel;
  CreateFolders(folder, 0755);
  const std::string installer = "PelornOCR_V" + version;
  // The installer is written before release.json, so a reader that finds the new description also
  // finds the file it names.
  WriteFileAtomically(folder / installer, SampleInstallerScript("PelornOCR " + version), 0755);
  Json::Value release(Json::objectValue);
  release["version"] = version;
  release["forced"] = false;
  release["installer"] = installer;
  // The reference points into release itself, so the entries appended below land in the document
  // that is written.
  Json::Value& changes = release["changes"] = Json::Value(Json::arrayValue);
  for (const char* change :
       {"批量识别完成后可一键打开结果所在文件夹", "截图识别支持多块显示器",
        "提升中英文混排文字的识别准确率", "修复部分图片旋转后无法识别的问题"}) {
    changes.append(change);
  }
  Json::StreamWriterBuilder writer;
  writer["emitUTF8"] = true;
  WriteFileAtomically(folder / kReleaseFile, Json::writeString(writer, release) + "\n", 0644);
}

void WritePdfProduct(const std::filesystem::path& dataFolder) {
  const std::filesystem::path folder = dataFolder / kPdfProductFolder;
  CreateFolders(folder, 0755);
  const std::string installer = "PelornPDFConverInst";
  WriteFileAtomically(folder / installer, SampleInstallerScript("PelornPDFConver"), 0755);
  Json::Value product(Json::objectValue);
  product["pdfname"] = "PelornPDFConver";
  product["pdfparam"] = "/S";
  product["installer"] = installer;
  WriteFileAtomically(folder / kPdfProductFile, product.toStyledString(), 0644);
}

}  // namespace

// The text lands in a shell comment, so it must be a single line: whatever followed a line break
// would run as a command.
std::string SampleInstallerScript(const std::string& what) {
  return "#!/bin/sh\n"
         "# Sample installer of " +
         what +
         ": installs nothing, records how it was run.\n"
         "log=\"${PELORN_INSTALLER_LOG:-$0.args}\"\n"
         "printf '%s\\n' \"$@\" > \"$log\"\n";
}

void EnsureSampleFiles(const std::filesystem::path& dataFolder) {
  // The test is for the folder, not for product.json, so an existing folder is left as it is,
  // whatever it holds.
  if (!std::filesystem::exists(dataFolder / kPdfProductFolder)) WritePdfProduct(dataFolder);
}

void PublishSampleRelease(const std::filesystem::path& dataFolder, const std::string& version) {
  // Here the release file itself is tested: a channel folder without one still gets the sample,
  // and a second call with another version changes nothing.
  if (!std::filesystem::exists(dataFolder / kReleasesFolder / kSampleChannel / kReleaseFile))
    WriteRelease(dataFolder, version);
}
