#pragma once
// The picture and folder choosers of the client, on the toolkit's file dialogs.
#include <string>
#include <vector>

#include "kit/ui/types.h"

inline constexpr wchar_t kPictureFilterName[] = L"图片文件(*.png;*.jpg;*.jpeg;*.bmp;*.gif;*.tif;*.tiff;*.pdf;)";

// One picture; empty when cancelled.
std::wstring ChoosePictureFile(HWND owner);
// Several pictures of one folder, appended to paths; true when a choice was made.
bool ChoosePictureFiles(HWND owner, std::vector<std::wstring>& paths);
// A folder ("/"-terminated) into folder; unchanged and false when cancelled.
bool ChooseFolder(HWND owner, std::wstring& folder);
