/*
 * Words the messages about pictures that could not be added, opened or fully recognised, and shows
 * them through the general message dialogs. Two texts have functions of their own, so they can be
 * used without opening a dialog.
 */
#include "client/ui/picture_messages.h"

#include "client/imaging/upload_limits.h"
#include "client/ui/message_dialogs.h"

namespace {

// Names listed in one message; the rest are counted.
constexpr std::size_t kNamesListed = 3;

}  // namespace

DialogAnswer ShowRejectedFilesMessage(HWND owner, const std::vector<RejectedFile>& rejected) {
  // Nothing was rejected, so no dialog opens; the answer is the same as for a closed one.
  if (rejected.empty()) return DialogAnswer::kClosed;
  if (rejected.size() == 1)
    return rejected.front().check == PictureCheck::kUnsupported ? ShowUnsupportedFormatMessage(owner)
                                                        : ShowDamagedFileMessage(owner);
  std::wstring names;
  // Five rejected files a to e are listed as "a、b、c 等", while the message still counts 5.
  for (std::size_t i = 0; i < rejected.size() && i < kNamesListed; ++i)
    names += (i ? L"、" : L"") + rejected[i].name;
  if (rejected.size() > kNamesListed) names += L" 等";
  return ShowMessage(owner, L"", L"很抱歉，有" + std::to_wstring(rejected.size()) +
                                     L"个文件格式不支持或已损坏，未能添加：" + names);
}

DialogAnswer ShowFolderCutMessage(HWND owner, std::size_t found, std::size_t added, const std::wstring& first,
                         const std::wstring& last) {
  // The limit of 100 is part of the text; only found and added come from the caller.
  return ShowMessage(owner, L"", L"该文件夹共有" + std::to_wstring(found) + L"张图片，最多可添加100张，已按名称添加前" +
                                     std::to_wstring(added) + L"张：" + first + L" 至 " + last);
}

DialogAnswer ShowNoPicturesInFolderMessage(HWND owner) { return ShowMessage(owner, L"", L"该文件夹中没有找到图片！"); }

DialogAnswer ShowFirstFrameMessage(HWND owner) { return ShowMessage(owner, L"", L"这是一张动图，将只识别它的第一帧。"); }

std::wstring PictureTooLargeText() {
  // Counted in units of 100,000,000 by whole division: a limit of 250,000,000 would read 2.
  return L"图片过大，最大可识别" + std::to_wstring(kMaxDecodedPixels / 100'000'000) + L"亿像素的图片！";
}

DialogAnswer ShowPictureTooLargeMessage(HWND owner) { return ShowMessage(owner, L"", PictureTooLargeText()); }

// Has no apology in front, which the dialog below adds.
std::wstring EncryptedPdfText() { return L"PDF 文件已加密，需要密码才能打开。请先去掉密码再试。"; }

DialogAnswer ShowEncryptedPdfMessage(HWND owner) { return ShowMessage(owner, L"", L"很抱歉，" + EncryptedPdfText()); }
