#include "kit/ui/headless_backend.h"

#include <deque>

#include "kit/ui/backend.h"

namespace kitui {
namespace {

std::deque<std::vector<std::wstring>> g_answers;
std::optional<ChooserRequest> g_lastRequest;

class HeadlessBackend : public Backend {
 public:
  bool Headless() const override { return true; }
  bool RunChooser(HWND, const ChooserRequest& request, std::vector<std::wstring>& chosen) override {
    g_lastRequest = request;
    if (g_answers.empty()) return false;
    chosen = std::move(g_answers.front());
    g_answers.pop_front();
    if (request.mode != ChooserMode::OpenFiles && chosen.size() > 1) chosen.resize(1);
    return !chosen.empty();
  }
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

void QueueChooserAnswer(std::vector<std::wstring> answer) { g_answers.push_back(std::move(answer)); }
std::size_t PendingChooserAnswers() { return g_answers.size(); }
std::optional<ChooserRequest> LastChooserRequest() { return g_lastRequest; }

}  // namespace kitui
