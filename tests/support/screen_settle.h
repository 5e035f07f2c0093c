#pragma once
// Desktop tests: waiting for the X screen to stop changing, so that a program has drawn what the
// last input asked of it before the test looks or acts again.
#include <chrono>
#include <vector>

// True once two looks at the whole screen a tenth of a second apart are the same; false when the
// screen still changes after timeout (an animation), which callers may accept and go on.
bool ScreenSettles(std::chrono::milliseconds timeout = std::chrono::seconds(3));

// The screen as it is when made, for waiting until a program answers something sent to it after.
class ScreenWatch {
 public:
  ScreenWatch();
  // True once the screen differs from the one remembered and has then settled.
  bool ChangesAndSettles(std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

 private:
  std::vector<char> m_before;
};
