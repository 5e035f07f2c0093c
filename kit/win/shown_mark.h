#pragma once
// A mark that other programs of the user can see while one of ours shows something (a dialog):
// a shared lock on a file in the runtime folder, held for the mark's life, so a crashed holder
// leaves no mark behind. Marks of one name may nest and overlap.
#include <string>

class ShownMark {
 public:
  explicit ShownMark(const std::string& name);
  ~ShownMark();
  ShownMark(const ShownMark&) = delete;
  ShownMark& operator=(const ShownMark&) = delete;

 private:
  int m_fd = -1;
};

// Returns once no other process holds a mark of the name (at once when none does, or when the
// mark's file cannot be used).
void WaitUntilNoMarkShown(const std::string& name);
