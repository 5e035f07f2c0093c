/*
 * Answers the updater's questions over HTTP and serves the installers it is then told to fetch.
 * Open prepares the data folder and builds the object, and Register ties four routes to its const
 * handlers. The handlers load the release or product description afresh for each request, so the
 * object itself holds only the data folder and the base address. The download addresses in the
 * JSON replies lead back to the two download routes, which load the same descriptions again to
 * decide what may be served.
 */
#include "services/update/update_service.h"

#include <cstdio>
#include <optional>
#include <stdexcept>

#include "services/front/api_reply.h"
#include "services/update/pdf_product.h"
#include "services/update/release.h"
#include "services/update/sample_files.h"
#include "services/update/served_file.h"

namespace {

// The groups in parentheses become req.matches[1] and [2]. They may be empty here, so a request
// with an empty channel still reaches UpdateCheck and gets its 400 reply.
constexpr char kUpdateRoute[] = "/api/v3/soft/upgrade/pro/ocr/sp/1.0/ver/([^/]*)/channel/([^/]*)";
constexpr char kPdfProductRoute[] = "/api/v3/soft/ocr/ver/[^/]*/channel/[^/]*";
// The order is channel, then file name, and must agree with the download_url built in UpdateCheck.
constexpr char kReleaseDownloadRoute[] = "/download/ocr/([^/]+)/([^/]+)";
constexpr char kPdfDownloadRoute[] = "/download/pdfconverter/([^/]+)";

// Puts a backquote before each entry and one at the end: "a" and "b" give "`a`b`", and an empty
// list gives a single "`".
std::string ChangeLogText(const Release& release) {
  std::string text;
  for (const std::string& change : release.changes) text += "`" + change;
  return text + "`";
}

void NotFound(httplib::Response& res) {
  res.status = 404;
  res.set_content("not found\n", "text/plain; charset=utf-8");
}

}  // namespace

std::unique_ptr<UpdateService> UpdateService::Open(const ServerContext& context, bool publishSampleRelease) {
  // The samples are written before the object exists, so if this throws no service is returned.
  EnsureSampleFiles(context.dataFolder);
  if (publishSampleRelease) PublishSampleRelease(context.dataFolder, PELORN_SAMPLE_RELEASE_VERSION);
  return std::unique_ptr<UpdateService>(new UpdateService(context));
}

UpdateService::UpdateService(const ServerContext& context)
    : m_dataFolder(context.dataFolder), m_baseAddress(context.baseAddress) {}

void UpdateService::Register(httplib::Server& server) {
  // Turns a member function into a handler. The inner lambda copies the method pointer and this,
  // because bind's own parameter is gone by the time a request arrives.
  auto bind = [this](void (UpdateService::*method)(const httplib::Request&, httplib::Response&)
                         const) {
    return [this, method](const httplib::Request& req, httplib::Response& res) {
      (this->*method)(req, res);
    };
  };
  server.Get(kUpdateRoute, Guarded("update check", bind(&UpdateService::UpdateCheck)));
  server.Get(kPdfProductRoute,
             Guarded("PDF converter information", bind(&UpdateService::PdfProductInfo)));
  server.Get(kReleaseDownloadRoute,
             Guarded("release download", bind(&UpdateService::DownloadRelease)));
  server.Get(kPdfDownloadRoute,
             Guarded("PDF converter download", bind(&UpdateService::DownloadPdfInstaller)));
}

void UpdateService::UpdateCheck(const httplib::Request& req, httplib::Response& res) const {
  const std::string installed = req.matches[1].str();
  const std::string channel = req.matches[2].str();
  // LoadRelease would report a bad channel as having no release, so it is checked here to give the
  // client a 400 instead of "no update".
  if (!IsValidChannel(channel)) {
    ReplyRejected(res, 400, "渠道号有误");
    return;
  }
  std::string error;
  std::optional<Release> release = LoadRelease(m_dataFolder, channel, error);
  // An empty error without a release means that the channel offers nothing, which is a normal
  // answer; only a broken release file leads to the 500. The details go to the log and the client
  // gets a general message.
  if (!error.empty()) {
    std::fprintf(stderr, "update check: %s\n", error.c_str());
    ReplyRejected(res, 500, "服务暂时不可用，请稍后再试");
    return;
  }
  Json::Value data(Json::objectValue);
  data["sp"] = "1.0";
  // These defaults are the whole answer for a channel without a release. The flags are the texts
  // "0" and "1", not JSON booleans.
  data["isupdate"] = "0";
  data["isforceupdate"] = "0";
  if (release) {
    // The digest is computed from the file at each check, so it follows an installer that is
    // replaced in place.
    std::optional<std::string> md5 = FileMd5Hex(release->installer);
    if (!md5) throw std::runtime_error("cannot read " + release->installer.string());
    // An installed version the service cannot read is offered the release; an update is never
    // forced on a client that is up to date, since the updater asks about forcing first.
    std::optional<int> order = CompareVersions(release->version, installed);
    bool offered = !order || *order > 0;
    const std::string file = release->installer.filename().string();
    data["isupdate"] = offered ? "1" : "0";
    data["isforceupdate"] = offered && release->forced ? "1" : "0";
    // The release is described even when no update is offered; the client has to go by isupdate.
    data["new_ver"] = release->version;
    data["new_soft"] = file;
    // Channel and file name have both passed their character checks, so neither needs escaping.
    // The base address is joined to a path that begins with a slash.
    data["download_url"] = m_baseAddress + "/download/ocr/" + channel + "/" + file;
    data["md5"] = *md5;
    data["updatelog"] = ChangeLogText(*release);
  }
  ReplyAccepted(res, data);
}

void UpdateService::PdfProductInfo(const httplib::Request&, httplib::Response& res) const {
  std::string error;
  std::optional<PdfProduct> product = LoadPdfProduct(m_dataFolder, error);
  // Without a product there is nothing to digest, so md5 is empty in both failure cases and the
  // one test below covers them.
  std::optional<std::string> md5 = product ? FileMd5Hex(product->installer) : std::nullopt;
  if (!md5) {
    std::fprintf(stderr, "PDF converter information: %s\n", error.c_str());
    ReplyRejected(res, 500, "服务暂时不可用，请稍后再试");
    return;
  }
  Json::Value data(Json::objectValue);
  data["sp"] = "1.0";
  data["pdfname"] = product->name;
  data["pdfparam"] = product->param;
  data["pdfdlurl"] =
      m_baseAddress + "/download/pdfconverter/" + product->installer.filename().string();
  data["pdfmd5"] = *md5;
  ReplyAccepted(res, data);
}

// Only the installer that the channel's release names is served: nothing else of the data
// folder can be reached through these names.
void UpdateService::DownloadRelease(const httplib::Request& req, httplib::Response& res) const {
  std::string error;
  std::optional<Release> release = LoadRelease(m_dataFolder, req.matches[1].str(), error);
  // The requested name is only compared, never used to build a path; the path served comes from
  // the release file. An invalid channel, a broken release and a wrong name all get the same 404.
  if (!release || release->installer.filename() != req.matches[2].str()) {
    NotFound(res);
    return;
  }
  ServeFile(req, res, release->installer);
}

void UpdateService::DownloadPdfInstaller(const httplib::Request& req,
                                         httplib::Response& res) const {
  std::string error;
  std::optional<PdfProduct> product = LoadPdfProduct(m_dataFolder, error);
  // As with releases, the name from the address must equal the one in product.json, and the path
  // served is the product's own.
  if (!product || product->installer.filename() != req.matches[1].str()) {
    NotFound(res);
    return;
  }
  ServeFile(req, res, product->installer);
}
