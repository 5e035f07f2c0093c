#pragma once
// One picture through the recognition service: prepared to fit it, each page recognised, the
// pages' texts in order with a blank line between them.
#include <string>

#include "client/net/ocr_client.h"

// preparedPath is where the prepared JPEG goes (further pages beside it); none is left behind.
// Once cancel is called off, no further page is sent and the outcome is kCancelled.
RecognitionOutcome RecognizePicture(int formatType, const std::wstring& picture, const std::wstring& preparedPath,
                                    const CancelFlag* cancel = nullptr);
