#pragma once
// File and folder choosers. The GTK backend shows a GtkFileChooserDialog; the headless
// backend takes the answer a test queued with the test driver (none queued: cancelled).
#include <string>
#include <vector>

#include "kit/ui/types.h"

enum class ChooserMode { OpenFile, OpenFiles, Folder };

struct FileFilter {
  std::wstring name;                   // shown to the user, e.g. "图片文件"
  std::vector<std::wstring> patterns;  // e.g. "*.png"; matched without case
};

struct ChooserRequest {
  ChooserMode mode = ChooserMode::OpenFile;
  std::wstring title;
  std::vector<FileFilter> filters;
};

// Runs the chooser modally over owner (sent messages keep being served). True when the user
// chose something; chosen holds full paths (folders end in "/").
bool ChooseFilesDialog(HWND owner, const ChooserRequest& request,
                       std::vector<std::wstring>& chosen);
