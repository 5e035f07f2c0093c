#pragma once
// Process-wide state of the single-picture page; interface thread only.
#include <string>

class SingleOCRWnd;

extern SingleOCRWnd* g_singleOcrWnd;
// The open picture; empty while none is open.
extern std::wstring g_singlePicturePath;
// Its folder, "/"-terminated.
extern std::wstring g_singlePictureFolder;
// The last result file written; "查看文件" opens it.
extern std::wstring g_singleResultPath;
