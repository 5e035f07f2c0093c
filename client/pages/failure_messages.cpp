/*
 * Turns a failure reason, or the errno of a write that failed, into Chinese text for the user.
 * FailureMessage gives whole sentences for a dialog and FailureShortText a few words for a narrow
 * cell, both by a plain switch over the same enum. SaveFailedMessage covers the case where the
 * text was recognised but not stored, and takes its cause from WriteErrorCause. Nothing here keeps
 * state, so the functions may be called in any order.
 */
#include "client/pages/failure_messages.h"

#include <cerrno>
#include <cstring>

#include "client/ui/picture_messages.h"
#include "kit/win/encoding.h"

namespace {

// Returns a bare clause without a closing mark, since SaveFailedMessage puts it after a colon and
// adds the full stop itself.
std::wstring WriteErrorCause(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return L"没有写入该文件夹的权限";
    case EROFS: return L"该文件夹所在的磁盘只读";
    case ENOSPC:
    // A used-up quota is told as a full disk: the user's way out is the same.
    case EDQUOT: return L"磁盘空间不足";
    case ENOENT:
    case ENOTDIR: return L"该文件夹不存在，也无法创建";
    case ENAMETOOLONG: return L"文件路径过长";
    case EILSEQ: return L"文件夹名含有当前系统语言无法保存的字符";
    case EEXIST: return L"该文件夹中已没有可用的文件名";
    // Codes not listed above, 0 included, end here with the system's own wording.
    default: return L"系统错误：" + Utf8ToWide(std::strerror(error));
  }
}

}  // namespace

// The switch has no default, so a compiler that warns about unhandled enum values can point out a
// new reason that lacks its text.
std::wstring FailureMessage(FailureReason reason) {
  switch (reason) {
    case FailureReason::kNone: return L"";
    case FailureReason::kNoText: return L"识别失败：图片中没有找到文字。请换一张文字清晰的图片，或框选文字所在的区域再试。";
    case FailureReason::kTooLarge: return L"识别失败：" + PictureTooLargeText() + L"请框选部分区域或缩小图片后再试。";
    case FailureReason::kEncrypted: return L"识别失败：" + EncryptedPdfText();
    case FailureReason::kTooManyPages: return L"识别失败：PDF 文件的页数超过了每个文件的页数上限。请拆分文件后再试。";
    case FailureReason::kUnreachable: return L"识别失败：无法连接识别服务。请检查网络，或确认识别服务正在运行，然后再试。";
    case FailureReason::kCredentialsRefused: return L"识别失败：登录已过期，识别服务拒绝了请求。请重新登录后再试。";
    case FailureReason::kTlsUntrusted: return L"识别失败：识别服务的证书不受信任，连接已中止。请检查网络设置后再试。";
    case FailureReason::kTimeout: return L"识别失败：识别服务长时间没有响应。请稍后再试。";
    case FailureReason::kServiceBusy: return L"识别失败：识别服务繁忙，多次重试后仍未能识别。请稍后再试。";
    case FailureReason::kServiceFault: return L"识别失败：识别服务内部出错。请稍后再试；如果一直出错，请联系服务管理员。";
    case FailureReason::kServiceRefused: return L"识别失败：识别服务拒绝了这张图片。请换一张图片再试。";
    case FailureReason::kDamaged: return L"识别失败：图片无法解码，文件可能已损坏。请换一张图片。";
    case FailureReason::kUnreadable: return L"识别失败：无法读取图片文件。请确认文件存在并且有读取权限。";
    case FailureReason::kTemporaryFolder: return L"识别失败：无法写入本程序的数据文件夹。请检查磁盘空间和文件夹权限。";
    // Names neither folder nor cause; SaveFailedMessage does, for callers that have both.
    case FailureReason::kResultNotWritable: return L"识别完成，但结果无法保存。";
    case FailureReason::kCancelled: return L"识别已取消。";
  }
  // Reached by a value outside the enum, so the user still gets a message.
  return L"识别失败！";
}

// Unlike FailureMessage, which returns an empty text for kNone, this falls through to the general
// words for it.
std::wstring FailureShortText(FailureReason reason) {
  switch (reason) {
    case FailureReason::kNoText: return L"没有文字";
    case FailureReason::kTooLarge: return L"图片过大";
    case FailureReason::kEncrypted: return L"PDF 已加密";
    case FailureReason::kTooManyPages: return L"页数过多";
    case FailureReason::kUnreachable: return L"无法连接服务";
    case FailureReason::kCredentialsRefused: return L"登录已过期";
    case FailureReason::kTlsUntrusted: return L"证书不受信任";
    case FailureReason::kTimeout: return L"服务超时";
    case FailureReason::kServiceBusy: return L"服务繁忙";
    case FailureReason::kServiceFault: return L"服务出错";
    case FailureReason::kServiceRefused: return L"图片被拒绝";
    case FailureReason::kDamaged: return L"图片已损坏";
    case FailureReason::kUnreadable: return L"无法读取";
    case FailureReason::kTemporaryFolder: return L"数据文件夹不可写";
    case FailureReason::kResultNotWritable: return L"保存失败";
    case FailureReason::kCancelled: return L"已取消";
    case FailureReason::kNone: break;
  }
  return L"识别失败";
}

// With folder D:\out and ENOSPC the result reads 识别完成，但结果无法保存到“D:\out”：磁盘空间不足。
std::wstring SaveFailedMessage(const std::wstring& folder, int error) {
  return L"识别完成，但结果无法保存到“" + folder + L"”：" + WriteErrorCause(error) + L"。";
}
