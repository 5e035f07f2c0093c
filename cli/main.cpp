// pelornocr: recognises pictures from the command line with the client's own batch code.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/recognize_command.h"
#include "cli/recognize_options.h"
#include "kit/image/decoder_messages.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  SilenceDecoderMessages();
  // The recognition client writes diagnostic lines to standard output; they are dropped, so that
  // standard output holds only the lines of the pictures and standard error only reasons and
  // progress.
  std::FILE* out = fdopen(dup(STDOUT_FILENO), "w");
  const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (!out || nothing < 0 || dup2(nothing, STDOUT_FILENO) < 0) {
    std::fprintf(stderr, "pelornocr: cannot set up standard output\n");
    return kExitUsage;
  }
  close(nothing);
  const auto asksHelp = [](const char* arg) {
    return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
  };
  if ((argc == 2 && asksHelp(argv[1])) || (argc == 3 && std::strcmp(argv[1], "recognize") == 0 && asksHelp(argv[2]))) {
    std::fprintf(out, "%s\n\n%s", kRecognizeUsage, kRecognizeHelp);
    return std::fclose(out) == 0 ? 0 : kExitOutputFailed;
  }
  if (argc < 2 || std::strcmp(argv[1], "recognize") != 0) {
    std::fprintf(stderr, "pelornocr: %s\n", kRecognizeUsage);
    return kExitUsage;
  }
  RecognizeOptions options;
  std::string error;
  if (!ParseRecognizeOptions(std::vector<std::string>(argv + 2, argv + argc), options, error)) {
    std::fprintf(stderr, "pelornocr: %s (%s)\n", error.c_str(), kRecognizeUsage);
    return kExitUsage;
  }
  const int code = RunRecognize(options, out, stderr);
  if (std::fclose(out) != 0 && code != kExitOutputFailed) {
    std::fprintf(stderr, "pelornocr: cannot write the result lines: %s\n", std::strerror(errno));
    return kExitOutputFailed;
  }
  return code;
}
