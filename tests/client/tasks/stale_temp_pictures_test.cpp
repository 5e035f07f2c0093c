// Temporary pictures of a run that died go at the next start; those of running ones stay.
#include "client/tasks/stale_temp_pictures.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "kit/win/encoding.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(StaleTempPictures, OnlyThoseOfEndedProcessesGo) {
  const pid_t ended = fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) _exit(0);
  // Until it is reaped, the child is a zombie and its id still exists, so the id belongs to an
  // ended process only after this wait.
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  const std::string dead = std::to_string(ended);
  const std::string alive = std::to_string(getpid());
  TempFolder folder("stale-temp");
  // Kept for a running owner (this process and process 1) or for a name that does not fit: no
  // dash, a letter before the id, another extension.
  const std::set<std::string> kept = {alive + "-1.jpg", alive + "-2-2.jpg", "1-4.jpg", "notes.txt",
                                      dead + ".jpg", "x" + dead + "-1.jpg", dead + "-1.png"};
  for (const std::string& name : kept) std::ofstream(folder / name) << "x";
  for (const std::string& name : {dead + "-1.jpg", dead + "-7-3.jpg"}) std::ofstream(folder / name) << "x";
  // The name fits and the process has ended, but a folder is not a picture and has to stay.
  fs::create_directory(folder / (dead + "-9.jpg"));

  RemoveStaleTempPictures(Utf8ToWide(folder.path().string() + "/"));
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder.path())) left.insert(entry.path().filename());
  std::set<std::string> expected = kept;
  expected.insert(dead + "-9.jpg");
  EXPECT_EQ(left, expected);
  // A folder that does not exist must be tolerated without an exception.
  RemoveStaleTempPictures(Utf8ToWide((folder / "missing/").string()));
}

}  // namespace
