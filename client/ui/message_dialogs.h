#pragma once
// The message dialogs: each runs a CommonDlg modally over the given window and returns the result
// cell (0 confirm, 1 cancel; the previous value when the dialog was closed another way).
#include <string>

#include "kit/ui/types.h"

// One button ("确定"); an empty title keeps "温馨提示".
int ShowMessage(HWND owner, const std::wstring& title, const std::wstring& text);
// Cancel and confirm buttons with the given texts; an empty title keeps "温馨提示".
int ShowYesNoMessage(HWND owner, const std::wstring& title, const std::wstring& text,
                     const std::wstring& cancelText, const std::wstring& confirmText);

int ShowUnsupportedFormatMessage(HWND owner);
int ShowDamagedFileMessage(HWND owner);
int ShowFolderDropMessage(HWND owner);
int ShowOpenFailedMessage(HWND owner);
int ShowListDoneMessage(HWND owner);
int ShowRecognitionFailedMessage(HWND owner);
// keyText: the capture hot key as messages show it ("ctrl + 2").
int ShowHotKeyTakenMessage(HWND owner, const std::wstring& keyText);
// This desktop lets no program register the capture hot key.
int ShowHotKeyNotOfferedMessage(HWND owner, const std::wstring& keyText);
// The saved sign-in cannot reach the services; it is tried again by itself.
int ShowServicesUnreachableMessage(HWND owner);
int ShowTooManyFilesMessage(HWND owner);
int ShowTaskRunningMessage(HWND owner);
