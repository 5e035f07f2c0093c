#pragma once
// libtesseract's OpenMP threads slow every recognition down on small machines; the limit is read
// when the library loads, so it must be in the environment before the process starts.

// When OMP_THREAD_LIMIT is unset, sets it to 1 and re-executes the running program with argv;
// returns only when it was already set or the re-execution failed.
void EnsureOmpThreadLimit(char** argv);
