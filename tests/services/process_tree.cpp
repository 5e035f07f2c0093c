/*
 * Finds the direct children of a process by comparing the parent field in the stat line of each
 * /proc entry; grandchildren are not followed.
 */
#include "tests/services/process_tree.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string text;
    // Entries without a stat file, and processes that ended since the listing, give no line.
    if (!std::getline(stat, text)) continue;
    // pid (name) state ppid ...: the name may hold spaces and parentheses.
    std::istringstream rest(text.substr(text.rfind(')') + 1));
    std::string state;
    pid_t parent = 0;
    if (rest >> state >> parent && parent == pid) {
      children.push_back(static_cast<pid_t>(std::stoi(entry.path().filename())));
    }
  }
  return children;
}
