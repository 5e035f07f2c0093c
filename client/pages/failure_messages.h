#pragma once
// What a failed recognition tells the user: why, and what to do.
#include <string>

#include "client/net/failure_reason.h"

// The whole message of a failed recognition ("识别失败：...").
std::wstring FailureMessage(FailureReason reason);
// A few words for the batch list's state cell ("无法连接服务", "保存失败", ...).
std::wstring FailureShortText(FailureReason reason);
// Why a result could not be written into folder: the folder and the cause from errno.
std::wstring SaveFailedMessage(const std::wstring& folder, int error);
