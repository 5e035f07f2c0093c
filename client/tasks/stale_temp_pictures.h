#pragma once
// The temporary pictures of batch jobs (TempJpegPathFor) carry the number of the process that
// made them; those of a process that no longer runs were left by a run that died.
#include <string>

// Removes from folder the temporary pictures whose process has ended; those of a running process
// (another window or pelornocr on the same data folder) stay.
void RemoveStaleTempPictures(const std::wstring& folder);
