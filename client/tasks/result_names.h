#pragma once
// The names a picture's text file may take in a folder, in the order they are tried.
#include <string>

// 0: folder + base name + extension ("a.txt"); 1: the picture's whole name + extension
// ("a.jpg.txt"); n >= 2: "a.jpg (n).txt".
std::wstring ResultNameCandidate(const std::wstring& folder, const std::wstring& fileName, int n,
                                 const std::wstring& extension = L".txt");
