#pragma once
// What a new data folder gets so the whole product can be tried at once: the PDF converter with a
// small installer script that installs nothing and records its arguments. A release is offered
// only once one is published; the sample release (the same kind of script, newer than the built
// client) is published on request, for a demonstration.
#include <filesystem>
#include <string>

inline constexpr char kSampleChannel[] = "10001";

// Writes DATA/pdfconverter when it is missing. Throws std::runtime_error.
void EnsureSampleFiles(const std::filesystem::path& dataFolder);
// Publishes the sample release of this version on the default channel, unless that channel
// already has a release. Throws std::runtime_error.
void PublishSampleRelease(const std::filesystem::path& dataFolder, const std::string& version);
// The sample installer: a shell script that writes its arguments, one a line, to the file
// $PELORN_INSTALLER_LOG names, or else to its own path followed by ".args".
std::string SampleInstallerScript(const std::string& what);
