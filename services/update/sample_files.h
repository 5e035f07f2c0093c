#pragma once
// What a new data folder gets so the whole product can be tried at once: a release for the
// default channel, newer than the built client, and the PDF converter, each with a small
// installer script that installs nothing and records its arguments.
#include <filesystem>
#include <string>

inline constexpr char kSampleChannel[] = "10001";

// Writes DATA/releases/10001 when DATA/releases is missing, and DATA/pdfconverter when it is
// missing; releaseVersion is the sample release's version. Throws std::runtime_error.
void EnsureSampleFiles(const std::filesystem::path& dataFolder, const std::string& releaseVersion);
// The sample installer: a shell script that writes its arguments, one a line, to the file
// $PELORN_INSTALLER_LOG names, or else to its own path followed by ".args".
std::string SampleInstallerScript(const std::string& what);
