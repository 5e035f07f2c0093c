/*
 * Serves the web site from bytes built into the program; just the change log is put together for
 * each request. Open first looks up the fixed pages, so one that is not built in stops the start
 * rather than a visitor's request. Register then ties the routes to handlers that hold views of
 * those bytes, while scripts and styles are looked up by name when asked for. The change log fills
 * a template with the release found for a channel, and shows a page even when loading it fails.
 */
#include "services/site/web_site.h"

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include "services/site/embedded_files.h"
#include "services/site/html_escape.h"
#include "services/update/release.h"
#include "services/update/sample_files.h"

namespace {

// Page routes and the files they show; ver, channel and uid are read by the page's script.
constexpr std::pair<const char*, const char*> kPages[] = {
    {"/", "index.html"},
    {"/about", "about.html"},
    {"/index/index/blank", "blank.html"},
    {"/index/account/login/pro/ocr/ver/[^/]*/channel/[^/]*", "login.html"},
    {"/index/account/qqlogin/pro/ocr/ver/[^/]*/channel/[^/]*", "qqlogin.html"},
    {"/index/account/wechatlogin/pro/ocr/ver/[^/]*/channel/[^/]*", "wechatlogin.html"},
    {"/index/account/bindphone/pro/ocr/ver/[^/]*/channel/[^/]*/uid/[^/]*", "bindphone.html"},
};

// Group 1 is the whole file name and group 2 its extension: /static/site.css gives "site.css" and
// "css". The name part takes no dot or slash, so /static/a.min.js does not match.
constexpr char kStaticRoute[] = R"(/static/([A-Za-z0-9_-]+\.(css|js)))";

// Takes the extension without its dot; whatever is not css or js counts as HTML.
const char* ContentTypeOf(const std::string& extension) {
  if (extension == "css") return "text/css; charset=utf-8";
  if (extension == "js") return "text/javascript; charset=utf-8";
  return "text/html; charset=utf-8";
}

void ReplyFile(httplib::Response& res, std::string_view bytes, const char* type) {
  res.set_header("Cache-Control", "no-cache");
  res.set_content(bytes.data(), bytes.size(), type);
}

// The search goes on behind the inserted text, so a value that contains the placeholder itself is
// not replaced again and the loop ends. from must not be empty: an empty string is found at every
// position.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// A missing page is an error in the build, not in a request, hence the logic_error.
std::string_view PageBytes(const char* name) {
  std::optional<std::string_view> bytes = FindEmbeddedFile(name);
  if (!bytes) throw std::logic_error(std::string("page not built in: ") + name);
  return *bytes;
}

}  // namespace

std::unique_ptr<WebSite> WebSite::Open(const ServerContext& context) {
  for (const auto& [route, file] : kPages) PageBytes(file);
  PageBytes("updatelog.html");
  // The constructor is private, which std::make_unique cannot reach.
  return std::unique_ptr<WebSite>(new WebSite(context));
}

WebSite::WebSite(const ServerContext& context) : m_dataFolder(context.dataFolder) {}

void WebSite::Register(httplib::Server& server) {
  for (const auto& [route, file] : kPages) {
    std::string_view bytes = PageBytes(file);
    // Captures the view, not the bytes; the built-in data stays in place for as long as the
    // program runs.
    server.Get(route, [bytes](const httplib::Request&, httplib::Response& res) {
      ReplyFile(res, bytes, ContentTypeOf("html"));
    });
  }
  server.Get(kStaticRoute, [](const httplib::Request& req, httplib::Response& res) {
    std::optional<std::string_view> bytes = FindEmbeddedFile(req.matches[1].str());
    if (!bytes) {
      res.status = 404;
      res.set_content("not found\n", "text/plain; charset=utf-8");
      return;
    }
    ReplyFile(res, *bytes, ContentTypeOf(req.matches[2].str()));
  });
  server.Get("/updatelog",
             [this](const httplib::Request& req, httplib::Response& res) { UpdateLog(req, res); });
}

void WebSite::UpdateLog(const httplib::Request& req, httplib::Response& res) const {
  // A parameter that is present but empty is passed on as it is; the default is for a missing one.
  const std::string channel =
      req.has_param("channel") ? req.get_param_value("channel") : kSampleChannel;
  std::string error;
  std::optional<Release> release;
  // LoadRelease can report trouble through error or by throwing. Both end in the same log line,
  // and after a throw release is still empty, so the page falls back to its texts for no release.
  try {
    release = LoadRelease(m_dataFolder, channel, error);
  } catch (const std::exception& failure) {
    error = failure.what();
  }
  if (!error.empty()) std::fprintf(stderr, "change log: %s\n", error.c_str());

  std::string title = "暂无发布的版本";
  std::string changes;
  if (release) {
    // Version and changes are release data going into HTML, so both are escaped; the list tags
    // around them are added afterwards and stay markup.
    title = "PelornOCR " + HtmlEscape(release->version);
    for (const std::string& change : release->changes) {
      changes += "    <li>" + HtmlEscape(change) + "</li>\n";
    }
  }
  // Reached without a release and also with one that lists no changes.
  if (changes.empty()) changes = "    <li>暂无更新日志</li>\n";
  // A copy, since the placeholders are filled in place and the built-in template must stay as it
  // is for the next request.
  std::string page(PageBytes("updatelog.html"));
  ReplaceAll(page, "{{title}}", title);
  ReplaceAll(page, "{{changes}}", changes);
  res.set_header("Cache-Control", "no-cache");
  res.set_content(page, ContentTypeOf("html"));
}
