/*
 * Checks the parts of the OCR client that need no network: turning a reply into text, encoding a
 * picture, building the token request and the callbacks that curl feeds. Replies reach
 * ParseOcrResponse inside a wrapper object that carries the HTTP status and the service's body, so
 * most reply tests build one with Wrapper(). JSON that the client produces is parsed back with
 * JsonCpp, which shows that the escaping survives a round trip.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/net/http.h"
#include "client/net/ocr_client.h"

namespace {

// The body goes in unquoted and becomes a nested JSON value; a body that is not JSON therefore
// spoils the whole wrapper.
std::string Wrapper(int status, const std::string& body) {
  return "{\"status\":" + std::to_string(status) + ",\"response body\":" + body + "}";
}

// Two blocks, World lying below Hello, that give both a two-line and a one-line result.
const char kHelloWorld[] =
    R"({"result":{"direction":0,"words_block_count":2,"words_block_list":[)"
    R"({"words":"Hello","location":[[1,2],[3,2],[3,4],[1,4]],"confidence":0.9},)"
    R"({"words":"World","location":[[1,6],[3,6],[3,8],[1,8]],"confidence":0.9}]}})";

}  // namespace

TEST(ParseOcrResponse, JoinsBlocksByLayout) {
  std::string lines, run;
  EXPECT_TRUE(ParseOcrResponse(kFormatLines, Wrapper(200, kHelloWorld), lines));
  EXPECT_TRUE(ParseOcrResponse(kFormatRun, Wrapper(200, kHelloWorld), run));
  EXPECT_EQ(lines, "Hello\r\nWorld");
  EXPECT_EQ(run, "Hello World");
}

// A space is put between two blocks only where both sides are written with spaces: Latin and
// Korean words get one, Chinese and Japanese text does not, and one such side is enough to leave
// it out, as in "ls列出目录". A block ending in a hyphen is joined directly to the next.
TEST(ParseOcrResponse, ARunSpacesWordsOfSpacedScriptsOnly) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"Example", "A trivial example"}, "Example A trivial example"},
      {{"sizes like 1K", "234M 2G"}, "sizes like 1K 234M 2G"},
      {{"the end.", "Next"}, "the end. Next"},
      {{"hyphen-", "ated"}, "hyphen-ated"},
      {{"列出目录", "内容"}, "列出目录内容"},
      {{"命令 ls", "列出目录"}, "命令 ls列出目录"},
      {{"日本語の", "テキスト"}, "日本語のテキスト"},
      {{"한국어", "문장"}, "한국어 문장"},
  };
  for (const auto& [blocks, joined] : cases) {
    std::string list;
    for (const std::string& words : blocks) {
      // The words are spliced into the JSON as they are, so a new case must not contain a quote or
      // a backslash.
      list += (list.empty() ? "" : ",") + std::string(R"({"words":")") + words + R"("})";
    }
    std::string run;
    EXPECT_TRUE(ParseOcrResponse(
        kFormatRun, Wrapper(200, R"({"result":{"words_block_list":[)" + list + "]}}"), run));
    EXPECT_EQ(run, joined);
  }
}

// The leading empty block adds nothing, "a" starts the text, the empty block after it adds one
// line break and "b" adds another before itself, which gives "a\r\n\r\nb".
TEST(ParseOcrResponse, EmptyWordsKeepTheirSeparatorExceptFirst) {
  const std::string body =
      R"({"result":{"words_block_list":[{"words":""},{"words":"a"},{"words":""},{"words":"b"}]}})";
  std::string out;
  EXPECT_TRUE(ParseOcrResponse(kFormatLines, Wrapper(200, body), out));
  EXPECT_EQ(out, "a\r\n\r\nb");
}

// A reply with status 200 that lacks a result or a list counts as a success without text. An error
// code, a broken body or a value of the wrong type is a failure, even under status 200.
TEST(ParseOcrResponse, OutcomesOfEveryReplyShape) {
  struct Case {
    const char* name;
    std::string wrapper;
    bool ok;
  };
  const Case cases[] = {
      {"empty list", Wrapper(200, R"({"result":{"words_block_list":[]}})"), true},
      {"no result", Wrapper(200, "{}"), true},
      {"list not an array", Wrapper(200, R"({"result":{"words_block_list":5}})"), true},
      {"error object", Wrapper(400, R"({"error_code":"AIS.0101","error_msg":"bad"})"), false},
      {"error code with 200", Wrapper(200, R"({"error_code":"X","error_msg":"bad"})"), false},
      {"failure wrapper", R"({"status":0,"message":"ocr request failed"})", false},
      {"body not JSON", "{\"status\":200,\"response body\":<html>}", false},
      {"empty body", "{\"status\":200,\"response body\":}", false},
      {"not an object", "[1,2]", false},
      {"error code an object", Wrapper(200, R"({"error_code":{"a":1}})"), false},
      {"words an object", Wrapper(200, R"({"result":{"words_block_list":[{"words":{}}]}})"), false},
  };
  for (const Case& c : cases) {
    // On failure the caller's string must keep what it held, so it starts with a value that can be
    // recognised.
    std::string out = "untouched";
    bool ok = ParseOcrResponse(kFormatLines, c.wrapper, out);
    EXPECT_EQ(ok, c.ok) << c.name;
    if (!ok) {
      EXPECT_EQ(out, "untouched") << c.name;
    }
  }
}

// Nineteen groups of 3 bytes make 57 input bytes and 76 characters. The break follows every full
// line, even the last, while a shorter line gets none.
TEST(Base64EncodeLines, BreaksAfterEveryNineteenWholeGroups) {
  EXPECT_EQ(Base64EncodeLines(""), "");
  EXPECT_EQ(Base64EncodeLines("Man"), "TWFu");
  EXPECT_EQ(Base64EncodeLines("Ma"), "TWE=");
  EXPECT_EQ(Base64EncodeLines("M"), "TQ==");

  // All bits set makes each six-bit group 63, which is the slash. The single extra byte below
  // gives 111111 and 110000, so "/w" and two padding signs.
  const std::string b57(57, '\xff');
  std::string encoded57 = Base64EncodeLines(b57);
  EXPECT_EQ(encoded57, std::string(76, '/') + "\r\n");
  EXPECT_EQ(Base64EncodeLines(b57 + "\xff"), std::string(76, '/') + "\r\n" + "/w==");

  std::string b114(114, 'a');
  std::string encoded = Base64EncodeLines(b114);
  // 114 bytes are two full lines of 76 characters plus 2 for the break, so the breaks stand at 76
  // and at 78 + 76 = 154.
  ASSERT_EQ(encoded.size(), 2 * 78u);
  EXPECT_EQ(encoded.substr(76, 2), "\r\n");
  EXPECT_EQ(encoded.substr(154, 2), "\r\n");
}

TEST(Base64EncodeLines, LineBreaksTravelAsJsonEscapes) {
  Json::Value options;
  // 60 bytes fill one line of 57 and leave 3, so there is exactly one break to escape.
  options["image"] = Base64EncodeLines(std::string(60, 'x'));
  std::string body = options.toStyledString();
  // Looks for the four characters backslash, r, backslash, n; a raw line break inside a JSON
  // string would not be valid.
  EXPECT_NE(body.find("\\r\\n"), std::string::npos);
  Json::Value back;
  std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  ASSERT_TRUE(reader->parse(body.data(), body.data() + body.size(), &back, nullptr));
  EXPECT_EQ(back["image"].asString(), options["image"].asString());
}

TEST(TokenRequestBody, IsValidJsonWhateverTheCredentialsHold) {
  // A quote, a backslash, a line feed and a control character each need escaping in JSON; left
  // raw, they would end the string early or make the body invalid.
  const std::string password = "p\"a\\ss\nw\x01rd";
  std::string body = BuildTokenRequestBody("dom\"ain", "us\ter", password, "cn-north-4");
  Json::Value root;
  std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  ASSERT_TRUE(reader->parse(body.data(), body.data() + body.size(), &root, nullptr));
  const Json::Value& user = root["auth"]["identity"]["password"]["user"];
  EXPECT_EQ(user["domain"]["name"].asString(), "dom\"ain");
  EXPECT_EQ(user["name"].asString(), "us\ter");
  EXPECT_EQ(user["password"].asString(), password);
  EXPECT_EQ(root["auth"]["identity"]["methods"][0].asString(), "password");
  EXPECT_EQ(root["auth"]["scope"]["project"]["name"].asString(), "cn-north-4");
  // Compared as text, so the order of the keys and the spaces after the colons count too, not only
  // the parsed content.
  EXPECT_EQ(BuildTokenRequestBody("d", "u", "p", "r"),
            R"({"auth": {"identity": {"password": {"user": {"domain": {"name": "d"},"name": "u",)"
            R"("password": "p"}},"methods": ["password"]},"scope": {"project": {"name": "r"}}}})");
}

// The name has to match as a whole: neither a longer one ("-Id") nor a shorter one is taken.
// Blanks and tabs around the value are cut, its letters keep their case.
TEST(CaptureSubjectToken, MatchesTheNameWithoutCaseAndKeepsTheValue) {
  struct Case {
    std::string line;
    std::string captured;
  };
  const Case cases[] = {
      {"X-Subject-Token: abc123\r\n", "abc123"},
      {"x-subject-token: AbC123\r\n", "AbC123"},
      {"X-SUBJECT-TOKEN:\tabc123 \r\n", "abc123"},
      {"X-Subject-Token-Id: abc123\r\n", ""},
      {"X-Subject: abc123\r\n", ""},
      {"Content-Type: application/json\r\n", ""},
      {"X-Subject-Token: \r\n", ""},
  };
  for (const Case& c : cases) {
    std::string target;
    std::string line = c.line;
    // The full length is returned for lines without a match as well, since curl takes any other
    // number as an error and ends the transfer.
    EXPECT_EQ(CaptureSubjectToken(line.data(), 1, line.size(), &target), line.size());
    EXPECT_EQ(target, c.captured) << c.line;
  }
}

TEST(GrowingBuffer, HoldsEveryBlockFollowedByANul) {
  GrowingBuffer buffer;
  ASSERT_NE(buffer.data, nullptr);
  EXPECT_EQ(buffer.size, 0u);
  char first[] = "abc";
  char second[] = "defgh";
  EXPECT_EQ(CollectToGrowingBuffer(first, 1, 3, &buffer), 3u);
  // The block length is the product of both arguments, whichever way round they come: 1 * 3 and
  // then 5 * 1.
  EXPECT_EQ(CollectToGrowingBuffer(second, 5, 1, &buffer), 5u);
  EXPECT_EQ(buffer.size, 8u);
  // The closing NUL sits at index 8 and is not counted in size, so data can be read as a C string.
  EXPECT_EQ(buffer.data[8], '\0');
  EXPECT_STREQ(buffer.data, "abcdefgh");
  // Nothing is stored, so a null target is fine, but the bytes must still be reported as taken.
  EXPECT_EQ(DiscardBody(second, 5, 1, nullptr), 5u);
}
