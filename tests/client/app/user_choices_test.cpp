/*
 * Sends the user's choices through an ini file with WriteUserChoices and ReadUserChoices and
 * checks what comes back. Each test makes its own temporary folder, so no state passes between
 * tests. The reader serves as the check on the writer, and the raw text is looked at once for a
 * line outside the choices.
 */
#include "client/app/user_choices.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/temp_folder.h"

namespace {

TEST(UserChoicesTest, MissingOrUnreadableValuesKeepTheirDefaults) {
  TempFolder folder{"user-choices"};
  const auto path = folder / "config.ini";
  // The temporary stream is closed at the end of this statement, so the file is complete before it
  // is read. No language line is written, which covers a value that is missing altogether.
  std::ofstream(path) << "[PLOCRInfo]\nchannel=10001\n[Settings]\nrecognizeAfterCapture=yes\n"
                         "hotKey=\ncloseAction=minimise\nbatchOutput=docx\n";
  const UserChoices choices = ReadUserChoices(path.wstring());
  const UserChoices defaults;
  EXPECT_EQ(choices.recognizeAfterCapture, defaults.recognizeAfterCapture);
  EXPECT_EQ(choices.hotKey, defaults.hotKey);
  EXPECT_EQ(choices.language, defaults.language);
  EXPECT_EQ(choices.closeAction, defaults.closeAction);
  EXPECT_EQ(choices.batchOutput, defaults.batchOutput);
}

TEST(UserChoicesTest, WrittenChoicesReadBackAndKeepTheChannel) {
  TempFolder folder{"user-choices"};
  const auto path = folder / "config.ini";
  std::ofstream(path) << "[PLOCRInfo]\nchannel=10002\n";
  UserChoices choices;
  choices.recognizeAfterCapture = false;
  choices.copyAfterRecognition = false;
  choices.hotKey = L"ctrl+alt+O";
  choices.language = L"ja";
  choices.closeAction = CloseAction::kQuit;
  ASSERT_TRUE(WriteUserChoices(path.wstring(), choices));
  const UserChoices back = ReadUserChoices(path.wstring());
  EXPECT_FALSE(back.recognizeAfterCapture);
  EXPECT_FALSE(back.copyAfterRecognition);
  EXPECT_EQ(back.hotKey, L"ctrl+alt+O");
  EXPECT_EQ(back.language, L"ja");
  EXPECT_EQ(back.closeAction, CloseAction::kQuit);
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  // The channel line was there before the write, so finding it shows that the write kept the rest
  // of the file.
  EXPECT_NE(text.str().find("channel=10002"), std::string::npos);
}

TEST(UserChoicesTest, EveryBatchOutputReadsBack) {
  TempFolder folder{"user-choices"};
  const auto path = folder / "config.ini";
  // The file stays between passes, so each write after the first must also replace the value left
  // before it.
  for (const BatchOutput output : {BatchOutput::kPdf, BatchOutput::kTextAndPdf, BatchOutput::kText}) {
    UserChoices choices;
    choices.batchOutput = output;
    ASSERT_TRUE(WriteUserChoices(path.wstring(), choices));
    EXPECT_EQ(ReadUserChoices(path.wstring()).batchOutput, output);
  }
}

TEST(UserChoicesTest, AValueThatWouldNotReadBackIsRefused) {
  TempFolder folder{"user-choices"};
  UserChoices choices;
  // Written as it stands, the line break would end the hotKey line and start a section named
  // Other.
  choices.hotKey = L"ctrl+2\n[Other]";
  EXPECT_FALSE(WriteUserChoices((folder / "config.ini").wstring(), choices));
}

}  // namespace
