#pragma once
// Text files the client writes for pictures. A result never replaces a file the client did not
// write: a taken name gives way to the next of ResultNameCandidate's order. Which file the client
// wrote for which picture is kept in the data folder ("results"), so recognising the same picture
// again, in this run or a later one, replaces only that picture's own result.
#include <string>

struct OwnResultWrite {
  std::wstring path;  // the file written; empty on failure
  int error = 0;      // errno of the failure; 0 on success
};

// Writes the text for picture into folder (created when missing), named after fileName with the
// extension, trying names from ResultNameCandidate's firstCandidate on. The text replaces a file
// only as a whole (result_file.h), and is recorded only once it is on disk. Thread-safe; the
// record is the one in g_dataFolder.
OwnResultWrite WriteOwnResult(const std::wstring& folder, const std::wstring& fileName,
                              const std::wstring& picture, const std::string& text,
                              const std::wstring& extension = L".txt", int firstCandidate = 0);
