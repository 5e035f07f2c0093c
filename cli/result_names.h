#pragma once
// The text files of one run: no result may replace another result of the same run.
#include <set>
#include <string>

class ResultNames {
 public:
  struct Choice {
    std::wstring path;
    int candidate = 0;  // its number in ResultNameCandidate's order
  };

  // Keeps a name from ever being claimed: an input of the run is never a result.
  void Keep(const std::wstring& path) { Take(path); }
  // The first name of ResultNameCandidate's order that no other picture of the run took.
  Choice Claim(const std::wstring& folder, const std::wstring& fileName, const std::wstring& extension);

 private:
  bool Take(const std::wstring& path);

  std::set<std::string> m_taken;  // absolute, normalised narrow paths
};
