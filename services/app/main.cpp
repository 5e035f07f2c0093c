// pelornocr-server: the local stand-ins for the product's outside services.
#include <curl/curl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "services/app/server_app.h"
#include "services/recognition/engine_pool.h"
#include "services/recognition/omp_launch.h"

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("%s\n", kServerUsage);
    return 0;
  }
  EnsureOmpThreadLimit(argv);
  std::string error;
  std::optional<ServerOptions> options =
      ParseServerOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "pelornocr-server: %s\n%s\n", error.c_str(), kServerUsage);
    return 2;
  }
  // Settings and databases are written by libraries that take their modes from the umask; they
  // must never be writable by other users, whatever umask the server was started with.
  umask(022);
  // Every connection has a thread, and glibc gives threads arenas of their own up to 8 per core;
  // memory freed in one arena is not reused by the others, which keeps it resident.
  mallopt(M_ARENA_MAX, static_cast<int>(std::max<std::size_t>(2, DefaultEngineCount())));
  BlockStopSignals();
  signal(SIGPIPE, SIG_IGN);  // a client that hangs up early must not end the server
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    std::fprintf(stderr, "pelornocr-server: cannot initialise libcurl\n");
    return 1;
  }
  int code = RunServer(*options);
  curl_global_cleanup();
  return code;
}
