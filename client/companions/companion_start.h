#pragma once
// Fire-and-forget starts of the companion programs (updater, statistics program, installed PDF
// converter).
#include <string>
#include <vector>

inline constexpr wchar_t kStatsStartUpSwitch[] = L"-PLOCRStartUp";
inline constexpr wchar_t kStatsPdfDownloadSwitch[] = L"-PLOCRPDFDL";
inline constexpr wchar_t kUpdaterMainMenuSwitch[] = L"-PLOCRMAINMENU";

// Starts program with args without waiting, only when the file exists; false when it was not
// started.
bool StartCompanion(const std::wstring& program, const std::vector<std::wstring>& args);
