#include "services/app/server_app.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "services/account/account_service.h"
#include "services/account/demo_account.h"
#include "services/app/client_settings.h"
#include "services/app/data_folder_lock.h"
#include "services/app/engine_choice.h"
#include "services/app/shared_files.h"
#include "services/front/guarded_server.h"
#include "services/front/health_routes.h"
#include "services/front/json_reply.h"
#include "services/front/kept_port.h"
#include "services/front/server_context.h"
#include "services/front/status_errors.h"
#include "services/identity/identity_routes.h"
#include "services/recognition/admission_limits.h"
#include "services/recognition/ocr_routes.h"
#include "services/recognition/picture_decode.h"
#include "services/site/web_site.h"
#include "services/store/file_io.h"
#include "services/store/postgres_database.h"
#include "services/update/update_service.h"

namespace {

sigset_t StopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  return signals;
}

// Waits for SIGTERM or SIGINT and stops the server gracefully, also when it arrives before the
// server runs: it answers "not ready" for drainTime, then takes no more connections and ends
// once the requests under way are answered. The destructor ends the wait when the server ended
// for another reason.
class StopOnSignal {
 public:
  StopOnSignal(GuardedServer& server, std::chrono::seconds drainTime)
      : m_thread([this, &server, drainTime] {
          sigset_t signals = StopSignals();
          int signal = 0;
          sigwait(&signals, &signal);
          m_requested = true;
          if (m_finished) return;
          server.Drain();
          const auto drainEnd = std::chrono::steady_clock::now() + drainTime;
          while (!m_finished && std::chrono::steady_clock::now() < drainEnd) {
            std::this_thread::sleep_for(kPoll);
          }
          while (!m_finished && !server.is_running()) std::this_thread::sleep_for(kPoll);
          server.stop();
        }) {}
  ~StopOnSignal() {
    m_finished = true;
    if (!m_requested) pthread_kill(m_thread.native_handle(), SIGTERM);
  }
  bool requested() const { return m_requested; }
  const std::atomic<bool>& requestedFlag() const { return m_requested; }

 private:
  static constexpr std::chrono::milliseconds kPoll{20};
  std::atomic<bool> m_requested{false};
  std::atomic<bool> m_finished{false};
  std::jthread m_thread;
};

// Statuses set by the library itself (unknown path, body too large) get a JSON body too.
void ReplyLibraryErrors(httplib::Server& server) {
  httplib::Server::HandlerWithResponse handler = [](const httplib::Request&,
                                                    httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    ReplyStatusError(res, res.status);
    return httplib::Server::HandlerResponse::Handled;
  };
  server.set_error_handler(handler);
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        ReplyError(res, 500, "APIG.0500", "Internal server error.");
      });
}

// The files every replica of a shared database must hold alike.
const std::vector<SharedFile> kSharedIdentity = {{kCloudAccountFile, 0600},
                                                 {"ca.pem", 0644},
                                                 {"ca.key", 0600},
                                                 {"server.pem", 0644},
                                                 {"server.key", 0600}};
const std::vector<SharedFile> kSharedDemoAccount = {{kDemoAccountFile, 0600}};

// Runs make (which sets up files of the data folder) as a single server would; with a shared
// database, first takes the other replicas' copies and afterwards shares what make added.
void SetUpShared(const std::string& databaseUrl, const std::filesystem::path& folder,
                 const std::vector<SharedFile>& files, const std::function<void()>& make) {
  if (databaseUrl.empty()) {
    make();
    return;
  }
  PostgresDatabase db(databaseUrl);
  SyncSharedFiles(db, folder, files, make);
}

TokenStore MakeTokenStore(const ServerOptions& options) {
  if (options.database.empty()) return TokenStore(options.tokenTtl);
  return TokenStore(options.tokenTtl, std::make_unique<PostgresDatabase>(options.database));
}

std::string ReplicaName(const ServerOptions& options, int port) {
  if (!options.replica.empty()) return options.replica;
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  return std::string(host) + ":" + std::to_string(port);
}

int Serve(const ServerOptions& options) {
  ServerContext context{.dataFolder = options.dataFolder, .databaseUrl = options.database};
  CloudAccount cloud;
  TokenStore tokens = MakeTokenStore(options);
  RecognitionService recognition{.timeout = options.recognitionTimeout,
                                 .allowPrivateUrls = options.allowPrivateUrls};
  std::optional<DataFolderLock> lock;
  try {
    CreateFolders(context.dataFolder, 0755);
    lock.emplace(context.dataFolder);
    SetUpShared(options.database, context.dataFolder, kSharedIdentity, [&context, &cloud] {
      cloud = LoadOrCreateCloudAccount(context.dataFolder);
      context.tls = EnsureTlsFiles(context.dataFolder, cloud.region);
    });
    recognition.caCert = context.tls.caCert;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pelornocr-server: %s\n", e.what());
    return 1;
  }

  RequestLimits limits;
  limits.maxBodyBytes = kMaxRequestBytes;
  GuardedServer server(context.tls.serverCert, context.tls.serverKey, limits);
  if (!server.is_valid()) {
    std::fprintf(stderr, "pelornocr-server: cannot load %s\n", context.tls.serverCert.c_str());
    return 1;
  }
  // Answers go out in two writes (head, body); without this the second waits for a delayed ack.
  // Set before binding: accepted sockets inherit it from the listening one.
  server.set_tcp_nodelay(true);
  // A restart takes its port again at once, but never shares it with a server already listening
  // there (the library's default would let both listen).
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  StopOnSignal stop(server, options.drainTime);
  // Without --port the port of the first start is taken again (another free one when it is taken).
  const int kept = options.port ? 0 : ReadKeptPort(context.dataFolder);
  context.port = kept > 0 ? server.Bind(options.listenAddress, kept) : -1;
  if (context.port <= 0 && !options.port) {
    for (int port : FirstPortCandidates(20)) {
      if ((context.port = server.Bind(options.listenAddress, port)) > 0) break;
    }
  }
  if (context.port <= 0) context.port = server.Bind(options.listenAddress, options.port.value_or(0));
  if (context.port <= 0) {
    std::fprintf(stderr, "pelornocr-server: cannot listen on %s port %d\n", options.listenAddress.c_str(),
                 options.port.value_or(0));
    return 1;
  }
  std::printf("replica: %s\n", ReplicaName(options, context.port).c_str());
  const int publicPort = options.publicPort != 0 ? options.publicPort : context.port;
  context.baseAddress = "https://localhost:" + std::to_string(publicPort);

  std::unique_ptr<AccountService> accounts;
  std::unique_ptr<UpdateService> updates;
  std::unique_ptr<WebSite> site;
  try {
    SilenceDecoderMessages();
    std::string engineNote;
    AdmissionLimits admission = ChosenAdmissionLimits(options);
    recognition.engine = StartEngine(options, admission.inWork, engineNote);
    std::printf("recognition engine: %s\n", engineNote.c_str());
    admission.inWork = std::min(admission.inWork, recognition.engine->PicturesAtOnce());
    recognition.queue = std::make_unique<RecognitionQueue>(admission);
    std::printf("recognition queue: %zu at once, %zu waiting, %lld megapixels\n", admission.inWork,
                admission.waiting, admission.pixels / 1'000'000);
    SetUpShared(options.database, context.dataFolder, kSharedDemoAccount,
                [&] {
                  accounts = AccountService::Open(
                      context, cloud, {options.signInLimit, options.signInWindow});
                });
    updates = UpdateService::Open(context, options.publishSampleRelease);
    site = WebSite::Open(context);
    // Last: clients are pointed here only once everything the server needs is in order.
    WriteClientSettings(context.dataFolder, context.baseAddress, publicPort, context.tls.caCert);
    if (!options.port) KeepPort(context.dataFolder, context.port);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pelornocr-server: %s\n", e.what());
    return 1;
  }

  server.set_payload_max_length(kMaxRequestBytes);
  ReplyLibraryErrors(server);
  RegisterHealthRoutes(server, stop.requestedFlag());
  RegisterIdentityRoutes(server, cloud, tokens);
  RegisterOcrRoutes(server, recognition, tokens);
  accounts->Register(server);
  updates->Register(server);
  site->Register(server);

  if (stop.requested()) return 0;
  std::printf("settings in %s\nlistening on https://localhost:%d\n",
              (context.dataFolder / kClientSettingsFile).c_str(), context.port);
  std::fflush(stdout);
  return server.listen_after_bind() || stop.requested() ? 0 : 1;
}
}  // namespace

void BlockStopSignals() {
  sigset_t signals = StopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

int RunServer(const ServerOptions& options) {
  try {
    return Serve(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pelornocr-server: %s\n", e.what());
    return 1;
  }
}
