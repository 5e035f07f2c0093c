#pragma once
// The text files batch jobs write.
#include <string>

// Base name of a picture file: its name up to the last "."; a name without "." whole.
std::wstring ResultBaseName(const std::wstring& fileName);

// How a finished text takes its name.
enum class ResultPlacing {
  kReplace,  // over the file of that name, if any
  kNewName,  // only where no file has the name: EEXIST otherwise
};
// Writes text byte for byte (no mark, no added line break) into a temporary file in path's folder,
// flushes it to disk and then renames it to path, so a crash at any moment leaves either the old
// file or the new one whole, never a part. errno of the failure; 0 on success.
int PlaceResultFile(const std::string& path, const std::string& text, ResultPlacing placing);
