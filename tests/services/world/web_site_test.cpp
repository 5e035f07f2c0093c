// The web site: every page at its address with the right type, the script calls the client
// relies on, and the change log of the current release escaped into its page.
#include <gtest/gtest.h>

#include "services/store/file_io.h"
#include "tests/services/world/world_server.h"

namespace {

// The types are compared whole, so the charset is part of what the server must send.
constexpr char kHtml[] = "text/html; charset=utf-8";
constexpr char kJs[] = "text/javascript; charset=utf-8";
constexpr char kCss[] = "text/css; charset=utf-8";

}  // namespace

TEST(WebSite, PagesAndTheirScripts) {
  WorldServer world;
  // The script fragments are matched as plain text, character for character. Renaming a variable
  // such as remember, or changing the quotes in a script, breaks a row even if the page still
  // works. The row with "ver//channel" shows that the sign-in page opens without a version.
  const struct {
    std::string path;
    const char* type;
    std::vector<std::string> contains;
  } cases[] = {
      {"/", kHtml, {"PelornOCR", "/updatelog", "/about"}},
      {"/about", kHtml, {"关于我们"}},
      {"/index/index/blank", kHtml, {"<body></body>"}},
      {"/index/account/login/pro/ocr/ver/1.0.3.2/channel/10001",
       kHtml,
       {"/static/login.js", "/static/bridge.js", "id=\"remember\" type=\"checkbox\" checked",
        "bridge-note"}},
      {"/index/account/login/pro/ocr/ver//channel/10001", kHtml, {"/static/login.js"}},
      {"/index/account/qqlogin/pro/ocr/ver/1.0.3.2/channel/10001",
       kHtml,
       {"data-provider=\"qq\"", "/static/third_login.js"}},
      {"/index/account/wechatlogin/pro/ocr/ver/1.0.3.2/channel/10001",
       kHtml,
       {"data-provider=\"wechat\"", "/static/third_login.js"}},
      {"/index/account/bindphone/pro/ocr/ver/1.0.3.2/channel/10001/uid/0123abcd",
       kHtml,
       {"/static/bindphone.js"}},
      {"/static/site.css", kCss, {"#2e343d"}},
      {"/static/bridge.js", kJs, {"typeof window.wkaction === \"function\"", "window.wkaction("}},
      {"/static/login.js",
       kJs,
       {R"("registerlogin", "autologinchk", remember.checked ? "1" : "0")",
        R"("registerlogin", "moblielogin", JSON.stringify(reply.data))", R"("qqloginshow")",
        R"("wechatloginshow")", "/api/v3/user/mobilelogin", "/api/v3/user/register"}},
      {"/static/third_login.js",
       kJs,
       {R"("thirdlogin", kind.login)", R"(login: "qqlogin")", R"(login: "wechatlogin")",
        R"(bind: "bindcellphoneshowqq")", R"(bind: "bindcellphoneshowwx")",
        R"(close: "qqclosewnd")", R"(close: "wechatclosewnd")", R"("registerlogin", kind.bind)"}},
      {"/static/bindphone.js",
       kJs,
       {R"("registerlogin", "bindcellphone", JSON.stringify(reply.data))",
        R"("registerlogin", "bindcellphoneclosewnd")", R"(pathValue("uid"))"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    HttpReply reply = world.Get(c.path);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentType, c.type);
    for (const std::string& text : c.contains) {
      EXPECT_NE(reply.body.find(text), std::string::npos) << text;
    }
  }
}

TEST(WebSite, OnlyStylesAndScriptsAreStatic) {
  WorldServer world;
  // The last two are page addresses that miss their pattern: one lacks the version and channel,
  // the other has an extra segment after the uid. "site.css.map" contains a known ending but does
  // not end in it.
  for (const char* path : {"/static/login.html", "/static/missing.js", "/static/..%2Flogin.js",
                           "/static/../static/site.css.map", "/index/account/login/pro/ocr",
                           "/index/account/bindphone/pro/ocr/ver/1/channel/2/uid/a/b"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(world.Get(path).status, 404);
  }
}

TEST(WebSite, ChangeLogOfTheCurrentRelease) {
  WorldServer world;
  // Without a channel in the query, the page shows the sample release.
  HttpReply sample = world.Get("/updatelog");
  EXPECT_EQ(sample.status, 200);
  EXPECT_EQ(sample.contentType, kHtml);
  EXPECT_NE(sample.body.find("PelornOCR 1.0.4.0"), std::string::npos);
  EXPECT_NE(sample.body.find("<li>截图识别支持多块显示器</li>"), std::string::npos);

  std::filesystem::path folder = world.data() / "releases" / "50005";
  std::filesystem::create_directories(folder);
  // The installer has to exist, since a release that names a missing one counts as broken. Its
  // content and mode do not matter here because nothing runs it.
  WriteFileAtomically(folder / "setup", "x", 0644);
  // The two raw strings join into one JSON text. Raw strings keep the backslashes, so \" reaches
  // the parser as an escaped quote and the change itself contains plain quotes.
  WriteFileAtomically(folder / "release.json",
                      R"({"version": "3.0", "installer": "setup",)"
                      R"( "changes": ["<script>alert('x')</script> & \"more\""]})",
                      0644);
  HttpReply escaped = world.Get("/updatelog?channel=50005");
  // Holds for the whole page, so its own markup must not contain a bare script tag either.
  EXPECT_EQ(escaped.body.find("<script>"), std::string::npos);
  // Each character is escaped exactly once. If the ampersand were replaced after the angle
  // brackets, "&lt;" would turn into "&amp;lt;" and the search would fail.
  EXPECT_NE(
      escaped.body.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;more&quot;"),
      std::string::npos);

  HttpReply none = world.Get("/updatelog?channel=60006");
  // A channel without a release is not an error: the page still opens and shows a fallback text.
  EXPECT_EQ(none.status, 200);
  EXPECT_NE(none.body.find("暂无更新日志"), std::string::npos);
}
