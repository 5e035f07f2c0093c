#pragma once
// The main window's custom messages (wParam and lParam 0). Pages, worker threads and the account
// windows send them to drive the main window's controls on the interface thread.
#include "kit/ui/types.h"

constexpr UINT UM_ACTIVATE_INSTANCE = 2125;
constexpr UINT UM_SINGLE_STATE_NOPICTURE = 2129;
constexpr UINT UM_SINGLE_STATE_READY = 2130;
constexpr UINT UM_SINGLE_STATE_RECOGNISING = 2131;
constexpr UINT UM_SINGLE_STATE_DONE = 2132;
constexpr UINT UM_BATCH_START_ENABLE = 2133;
constexpr UINT UM_BATCH_START_DISABLE = 2134;
constexpr UINT UM_SCREEN_STATE_NOPICTURE = 2135;
constexpr UINT UM_SCREEN_STATE_READY = 2136;
constexpr UINT UM_SCREEN_STATE_RECOGNISING = 2137;
constexpr UINT UM_SCREEN_STATE_DONE = 2138;
constexpr UINT UM_SHOW_LOGIN = 2141;
constexpr UINT UM_QQ_LOGIN_CLOSED = 2146;
constexpr UINT UM_WECHAT_LOGIN_CLOSED = 2148;
constexpr UINT UM_SHOW_BIND_PHONE = 2149;
constexpr UINT UM_BIND_PHONE_CLOSED = 2150;
constexpr UINT UM_SIGNED_OUT = 2152;
// Sent by the saved sign-in's thread; lParam: the reply's body (const std::wstring*).
constexpr UINT UM_AUTO_LOGIN = 2153;
constexpr UINT UM_PDF_OFFER_DONE = 2154;
// A page whose text could not be written asks for another output folder: the folder chooser,
// and the chosen folder becomes the custom output folder. Returns 1 when one was chosen.
constexpr UINT UM_CHOOSE_OUTPUT_FOLDER = 2155;
// The main menu's "设置": the main window opens the settings window.
constexpr UINT UM_OPEN_SETTINGS = 2156;
// A recognition of the single or screen page waits to try again: the service is busy or away.
constexpr UINT UM_SINGLE_STATE_RETRYING = 2157;
constexpr UINT UM_SCREEN_STATE_RETRYING = 2158;
// A capture was confirmed and is to be recognised at once: as "开始识别" on the screen page.
constexpr UINT UM_RECOGNISE_CAPTURE = 2170;
// `PelornOCR --capture` (a later start, or this one): a capture as ctrl+2 starts it.
constexpr UINT UM_START_CAPTURE = 2171;

// The convert buttons of the single and screen pages.
enum class ConvertButtonState { NoPicture = 0, Ready = 1, Recognising = 2, Done = 3, Retrying = 4 };
