#pragma once
// The picture a start of the program asked to open: set by the starting code or by the listener of
// the running instance, taken by the main window on the interface thread. The latest ask wins.
#include <optional>
#include <string>

void RequestPictureOpen(std::wstring path);
std::optional<std::wstring> TakePictureOpenRequest();
bool PictureOpenRequested();
