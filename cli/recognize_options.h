#pragma once
// The command line of "pelornocr recognize".
#include <string>
#include <vector>

#include "client/tasks/result_kind.h"

inline constexpr char kRecognizeUsage[] =
    "usage: pelornocr recognize [--layout lines|run] [--format txt|json|pdf|txt,pdf] [--language TAG] "
    "[--page-limit N] [--out DIR] [--jobs N] [--retry-for SECONDS] [--credentials FILE] PATH...";

inline constexpr char kRecognizeHelp[] =
    "Recognises the text in pictures through the recognition service the settings name.\n"
    "\n"
    "  --layout lines|run  one result line per recognised line (default), or lines run together\n"
    "  --format txt|json|pdf|txt,pdf  the text (default), the text with each line's box and\n"
    "                      confidence, a searchable PDF of the pages, or the text and the PDF\n"
    "                      from one recognition: NAME.txt, NAME.json, NAME.pdf or both\n"
    "  --language TAG      the language of the text: auto (Chinese and English, the default),\n"
    "                      zh-Hans, zh-Hant, ja, ko, en, fr, de, es, it, pt\n"
    "  --page-limit N      a PDF of more pages fails (default 200)\n"
    "  --out DIR           write each result into DIR instead of beside its picture\n"
    "  --jobs N            recognitions in flight (default: the number of cores, at most 64)\n"
    "  --retry-for SECONDS how long one picture is tried again while the service is unreachable,\n"
    "                      busy or out of time (default 120; 0: never)\n"
    "  --credentials FILE  the cloud account to recognise with (needed; a JSON object with\n"
    "                      hwusername, hwpassword, hwdomainname and hwregion)\n"
    "  PATH                a picture or PDF, or a folder whose pictures and PDFs are all recognised\n"
    "\n"
    "Prints one line per picture in input order: PATH<TAB>done<TAB>RESULT or\n"
    "PATH<TAB>failed: REASON<TAB>-; with txt,pdf the PDF follows the text: RESULT<TAB>PDF. Exit status: 0 all recognised, 1 some not, 2 usage,\n"
    "settings or sign-in error, 3 the result lines could not be written.\n"
    "PELORN_SETTINGS names the settings file (default: PelornOCR.ini beside the program).\n";

// More recognitions in flight than this only queue up at the service.
inline constexpr int kMaxJobs = 64;
// The most pages --page-limit lets one document have.
inline constexpr int kMaxPageLimit = 100000;
// A day: longer only hides a service that is gone.
inline constexpr int kMaxRetryForSeconds = 86400;

struct RecognizeOptions {
  int formatType = 0;  // lines: one block per line; run: blocks run together
  std::vector<ResultKind> resultKinds{ResultKind::kText};  // each file written in turn
  std::string language = "auto";
  int pageLimit = kDefaultPdfPageLimit;
  std::string outFolder;
  std::string credentialsFile;
  int jobs = 0;  // recognitions in flight; the number of cores when not given
  int retryForSeconds = 120;  // attempts at one picture that met an outage, waits included
  std::vector<std::string> paths;
};

// Parses the arguments after "recognize"; false with a one-line reason on a usage error.
bool ParseRecognizeOptions(const std::vector<std::string>& args, RecognizeOptions& options,
                           std::string& error);
