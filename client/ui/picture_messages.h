#pragma once
// Messages about pictures added or opened: files that could not be taken, a folder cut at the
// list's limit, a folder without pictures, a picture too large to recognise.
#include <string>
#include <vector>

#include "client/tasks/picture_check.h"
#include "client/ui/message_dialogs.h"
#include "kit/ui/types.h"

// One message for every file of an addition that was not taken; a single file gets the message
// of its own kind.
DialogAnswer ShowRejectedFilesMessage(HWND owner, const std::vector<RejectedFile>& rejected);
// A folder held more pictures than the list takes: how many it held and which were added.
DialogAnswer ShowFolderCutMessage(HWND owner, std::size_t found, std::size_t added, const std::wstring& first,
                         const std::wstring& last);
DialogAnswer ShowNoPicturesInFolderMessage(HWND owner);
// An animated GIF: only its first frame is shown and recognised.
DialogAnswer ShowFirstFrameMessage(HWND owner);
// "图片过大" with the largest picture that can be recognised.
DialogAnswer ShowPictureTooLargeMessage(HWND owner);
// The text of ShowPictureTooLargeMessage.
std::wstring PictureTooLargeText();
// A PDF that opens only with a password.
DialogAnswer ShowEncryptedPdfMessage(HWND owner);
// The text of ShowEncryptedPdfMessage, which recognition failures say too.
std::wstring EncryptedPdfText();
