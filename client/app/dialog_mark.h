#pragma once
// The client marks every dialog it shows (kit/win/shown_mark.h) under this name; the update
// program holds its offer back while one is marked, so it never covers a question to the user.
inline constexpr char kDialogMarkName[] = "PelornOCRDialog";
