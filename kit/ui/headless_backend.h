#pragma once
// The headless backend's chooser answers, queued by the test driver.
#include <optional>
#include <vector>

#include "kit/ui/file_chooser.h"

namespace kitui {

// An empty answer cancels the chooser.
void QueueChooserAnswer(std::vector<std::wstring> answer);
std::size_t PendingChooserAnswers();
// The request of the last chooser shown headless.
std::optional<ChooserRequest> LastChooserRequest();

}  // namespace kitui
