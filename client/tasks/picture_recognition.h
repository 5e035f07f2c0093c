#pragma once
// One picture through the recognition service: prepared to fit it, each page recognised, the
// pages' texts in order with a blank line between them.
#include <functional>
#include <string>

#include "client/net/ocr_client.h"

// preparedPath is where the prepared JPEG goes (further pages beside it); none is left behind.
// Once cancel is called off, no further page is sent and the outcome is kCancelled. A page that
// met an outage is sent again within the retry policy's time for the picture; onRetryWait is
// told (on this thread) each time a retry is waited for.
RecognitionOutcome RecognizePicture(int formatType, const std::wstring& picture, const std::wstring& preparedPath,
                                    const CancelFlag* cancel = nullptr,
                                    std::function<void()> onRetryWait = {});
