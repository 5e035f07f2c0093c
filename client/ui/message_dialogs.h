#pragma once
// The message dialogs: each runs a CommonDlg modally over the given window and returns how it was
// closed.
#include <string>

#include "kit/ui/types.h"

// By its confirm button, its cancel button, or another way (the window manager's close, or a
// dialog that could not be made).
enum class DialogAnswer { kConfirm, kCancel, kClosed };

// One button ("确定"); an empty title keeps "温馨提示".
DialogAnswer ShowMessage(HWND owner, const std::wstring& title, const std::wstring& text);
// Cancel and confirm buttons with the given texts; an empty title keeps "温馨提示".
DialogAnswer ShowYesNoMessage(HWND owner, const std::wstring& title, const std::wstring& text,
                     const std::wstring& cancelText, const std::wstring& confirmText);

DialogAnswer ShowUnsupportedFormatMessage(HWND owner);
DialogAnswer ShowDamagedFileMessage(HWND owner);
DialogAnswer ShowFolderDropMessage(HWND owner);
DialogAnswer ShowOpenFailedMessage(HWND owner);
DialogAnswer ShowListDoneMessage(HWND owner);
DialogAnswer ShowRecognitionFailedMessage(HWND owner);
// keyText: the capture hot key as messages show it ("ctrl + 2").
DialogAnswer ShowHotKeyTakenMessage(HWND owner, const std::wstring& keyText);
// This desktop lets no program register the capture hot key.
DialogAnswer ShowHotKeyNotOfferedMessage(HWND owner, const std::wstring& keyText);
// The saved sign-in cannot reach the services; it is tried again by itself.
DialogAnswer ShowServicesUnreachableMessage(HWND owner);
DialogAnswer ShowTooManyFilesMessage(HWND owner);
DialogAnswer ShowTaskRunningMessage(HWND owner);
