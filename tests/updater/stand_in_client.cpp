// Stands in for the client program in the update program's desktop tests: carries the build's
// version, starts the update program beside it without arguments as the client does at every
// start, and runs until it is ended.
#include <unistd.h>

#include <clocale>

#include "client/companions/companion_start.h"
#include "kit/win/folders.h"

int main() {
  std::setlocale(LC_ALL, "");
  if (!StartCompanion(GetModuleFolder() + L"PelornOCRUpdate", {})) return 1;
  for (;;) pause();
}
