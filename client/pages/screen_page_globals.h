#pragma once
// Process-wide state of the screen-capture page; interface thread only.
#include <string>

class ScreenOCRWnd;

extern ScreenOCRWnd* g_screenOcrWnd;
// The last result file written; "查看文件" opens it.
extern std::wstring g_screenResultPath;
