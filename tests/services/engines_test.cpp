// Both recognition engines behind a real pelornocr-server, read through the command-line
// recogniser in both of the client's layouts and through the service's answer.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>

#include "tests/services/cloud_service.h"
#include "tests/services/page_picture.h"
#include "tests/support/text_picture.h"

namespace {

namespace fs = std::filesystem;

// Quotes a word for the shell command below. The text must hold no single quote, as that would end
// the quoting early.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Runs each test once per engine, with the engine's name as the parameter. The servers are shared
// by the tests of the suite, while the folder for pictures and results is new for each test.
class EnginesTest : public testing::TestWithParam<std::string> {
 protected:
  // Stops the servers once the suite's last test is done, rather than leaving them to the
  // destruction of static objects after main.
  static void TearDownTestSuite() { s_servers.clear(); }

  LocalServer& Server() {
    // The first test of an engine finds a null entry and starts its server; later tests get the
    // same one. If the start throws, the entry stays null and the next test tries again.
    auto& server = s_servers[GetParam()];
    if (!server) server = std::make_unique<LocalServer>(fs::path(), std::vector<std::string>{
                                                                        "--engine", GetParam()});
    return *server;
  }
  // The result text of the command-line recogniser in one of the client's layouts.
  std::string RecognizedWithCli(const std::string& picture, const std::string& layout) {
    LocalServer& server = Server();
    // Each layout has its own output folder, so reading one picture in both layouts does not
    // overwrite the first result.
    fs::path out = m_folder / layout;
    std::string command =
        "PELORN_SETTINGS=" + Quoted(server.settingsFile().string()) +
        " XDG_DATA_HOME=" + Quoted((m_folder / "xdg").string()) + " LC_ALL=C.UTF-8 " +
        Quoted(std::string(PELORN_BIN_DIR) + "/pelornocr") + " recognize --layout " + layout +
        " --out " + Quoted(out.string()) + " --credentials " +
        Quoted((server.dataFolder() / "cloud-account.json").string()) + " " + Quoted(picture) +
        " >/dev/null 2>&1 </dev/null";
    // The status of std::system holds more than the exit code: WIFEXITED must be true first, so
    // that a recogniser ended by a signal does not pass for one that returned 0.
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    // The result takes the picture's name without its extension: mixed.png read in the layout
    // "lines" ends up in lines/mixed.txt.
    return ReadFileBytes(out / (fs::path(picture).stem().string() + ".txt"));
  }
  HttpsReply Recognize(const std::string& pictureBytes) {
    CloudClient client(Server());
    return client.Recognize(client.Token(), ImageRequestBody(pictureBytes));
  }

  static std::map<std::string, std::unique_ptr<LocalServer>> s_servers;
  TempFolder m_folder;
};
std::map<std::string, std::unique_ptr<LocalServer>> EnginesTest::s_servers;

TEST_P(EnginesTest, ChineseAndEnglishLinesInBothClientLayouts) {
  ASSERT_TRUE(RenderTextPicture(m_folder / "mixed.png", {"Quick brown fox 42", "中文识别测试"}));
  const std::string picture = (m_folder / "mixed.png").string();
  EXPECT_EQ(RecognizedWithCli(picture, "lines"), "Quick brown fox 42\r\n中文识别测试");
  // A run puts nothing between "42" and the Chinese character after it, whereas lines that meet in
  // Latin letters get a space, as the test of Latin text below expects.
  EXPECT_EQ(RecognizedWithCli(picture, "run"), "Quick brown fox 42中文识别测试");
}

TEST_P(EnginesTest, FullWidthPunctuationOfChineseStaysFullWidth) {
  ASSERT_TRUE(RenderTextPicture(m_folder / "marks.png",
                                {"选项（必须）；类型：文本", "你好，世界！"}));
  HttpsReply reply = Recognize(ReadFileBytes(m_folder / "marks.png"));
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(WordsOf(reply), (std::vector<std::string>{"选项（必须）；类型：文本", "你好，世界！"}));
}

// The parentheses and the comma in "1,250" must come back as ASCII, the opposite of what the
// Chinese lines above need.
TEST_P(EnginesTest, LatinTextGetsAsciiMarksAndARunSpacesItsLines) {
  const std::vector<std::string> lines = {
      "Example", "List the files (the current folder by default)", "Total: 1,250 files"};
  ASSERT_TRUE(RenderTextPicture(m_folder / "latin.png", lines));
  HttpsReply reply = Recognize(ReadFileBytes(m_folder / "latin.png"));
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(WordsOf(reply), lines);
  EXPECT_EQ(RecognizedWithCli((m_folder / "latin.png").string(), "run"),
            "Example List the files (the current folder by default) Total: 1,250 files");
}

TEST_P(EnginesTest, TwoColumnsAreReadLeftColumnFirst) {
  // Two blocks of prose, lines of like width on each side: page columns, not a table's rows.
  const std::vector<std::string> left = {"The left column starts here", "and runs on for a while",
                                         "until it comes down to", "the end of its text."};
  const std::vector<std::string> right = {"右边一栏从这里开始写", "一直写到这一栏的最后",
                                          "每一行都差不多一样长", "最后一行也是这样的"};
  // The columns start at different heights (40 and 52) and have different gaps (30 and 22), which
  // keeps their lines from pairing up as even rows.
  Page page{.width = 1000, .height = 360};
  page.texts.push_back({.x = 40, .y = 40, .lines = left, .fontPixels = 32, .lineGap = 30});
  page.texts.push_back({.x = 560, .y = 52, .lines = right, .fontPixels = 32, .lineGap = 22});
  HttpsReply reply = Recognize(RenderPage(page));
  ASSERT_EQ(reply.status, 200) << reply.body;
  // The whole left column comes before the right one; reading across the page would mix the two
  // languages line by line and fail here.
  std::vector<std::string> expected = left;
  expected.insert(expected.end(), right.begin(), right.end());
  EXPECT_EQ(WordsOf(reply), expected) << reply.body;
}

TEST_P(EnginesTest, LightTitleOnAMidToneBarIsRead) {
  // A window's title bar: white letters on mid blue, a light dialog below.
  Page page{.width = 520, .height = 150, .paper = {0.93, 0.93, 0.93}};
  // The title's ink is lighter than the plate behind it, and so is the paper around the plate
  // (0.93 against 0.55 to 0.86). An engine that expects dark letters on a light ground would miss
  // this line while still reading the one below.
  page.texts.push_back({.x = 190, .y = 8, .lines = {"Remove files"}, .fontFamily = "DejaVu Sans",
                        .fontPixels = 13, .ink = {1, 1, 1}, .plate = Colour{0.55, 0.68, 0.86},
                        .padding = 4});
  page.texts.push_back({.x = 30, .y = 60, .lines = {"Remove all the selected files?"},
                        .fontFamily = "DejaVu Sans", .fontPixels = 13});
  HttpsReply reply = Recognize(RenderPage(page));
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(WordsOf(reply), (std::vector<std::string>{"Remove files",
                                                      "Remove all the selected files?"}));
}

// Finding no text is a success, not an error: the status is 200, the count 0 and the list of
// blocks empty.
TEST_P(EnginesTest, PictureWithoutTextHasNoBlocks) {
  Page page{.width = 400, .height = 300, .paper = {0.9, 0.95, 1}};
  HttpsReply reply = Recognize(RenderPage(page));
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(ParseJson(reply.body)["result"]["words_block_count"].asInt(), 0);
  EXPECT_TRUE(WordsOf(reply).empty());
}

// The last argument names each run after its engine, so a test can be filtered by it. GoogleTest
// takes only letters, digits and underscores in such names, so an engine with a dash in its name
// would need another form here.
INSTANTIATE_TEST_SUITE_P(BothEngines, EnginesTest, testing::Values("ppocr", "tesseract"),
                         [](const auto& info) { return info.param; });

// Options of a manual page in a terminal's small monospaced font: the detector cuts "-a," from
// "--all" and misses its dash.
TEST(PpocrServerTest, SmallMonospacedOptionsKeepTheirDashes) {
  const std::vector<std::string> options = {"-a, --all", "-b, --escape", "-d, --directory",
                                            "-h, --human-readable", "-r, --reverse"};
  // Allows 34 pixels a line for a 13 pixel font with a gap of 20, and 40 more for the margins:
  // five options make a height of 210.
  Page page{.width = 360, .height = 40 + 34 * static_cast<int>(options.size())};
  page.texts.push_back({.x = 60, .y = 20, .lines = options, .fontFamily = "DejaVu Sans Mono",
                        .fontPixels = 13, .lineGap = 20});
  LocalServer server({}, {"--engine", "ppocr"});
  CloudClient client(server);
  HttpsReply reply = client.Recognize(client.Token(), ImageRequestBody(RenderPage(page)));
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(WordsOf(reply), options) << reply.body;
}

// Noise has thousands of pieces the detector takes for text: the picture is refused as such
// once they are found, not read piece by piece into the deadline.
TEST(PpocrServerTest, APictureOfNoiseIsRefusedForItsPieces) {
  // With an hour to work in, the refusal expected below cannot be the deadline's doing.
  LocalServer server({}, {"--engine", "ppocr", "--recognition-timeout", "3600"});
  CloudClient client(server);
  // Under the size the detector looks at scaled down, which would smooth the noise away.
  constexpr int kSide = 2800;
  // P4 is the binary bitmap format with one bit per pixel, so each random byte fills eight pixels
  // with black and white.
  std::string noise = "P4\n" + std::to_string(kSide) + " " + std::to_string(kSide) + "\n";
  // The fixed seed gives the same noise in every run, so the outcome does not vary with the
  // picture.
  std::mt19937 random(7);
  // Rows in this format start on a whole byte. 2800 / 8 is exactly 350 bytes a row, 980,000 in
  // all; a side that is not a multiple of 8 would need rounding up, or the data would come out
  // short.
  for (int i = 0; i < kSide / 8 * kSide; ++i) noise += static_cast<char>(random());
  HttpsReply reply = client.Recognize(client.Token(), ImageRequestBody(noise));
  EXPECT_EQ(reply.status, 400) << reply.body;
  EXPECT_NE(reply.body.find("too many lines"), std::string::npos) << reply.body;
}

}  // namespace
