/*
 * Maps a page's state to its three controls so that one shows at a time: the start button, the
 * recognising label or the view-file button; null controls are skipped.
 */
#include "client/main/convert_buttons.h"

void ApplyConvertButtonState(const ConvertButtons& buttons, ConvertButtonState state) {
  using enum ConvertButtonState;
  // A retry told after its recognition ended changes nothing.
  if (state == Retrying && !(buttons.recognising && buttons.recognising->IsVisible())) return;
  if (buttons.start) {
    buttons.start->SetVisible(state == NoPicture || state == Ready);
    // Without a picture the button stays visible but cannot be pressed.
    buttons.start->SetEnabled(state == Ready);
  }
  if (buttons.recognising) {
    buttons.recognising->SetVisible(state == Recognising || state == Retrying);
    buttons.recognising->SetText(state == Retrying ? L"识别服务繁忙，正在重试…" : L"正在识别");
  }
  if (buttons.viewFile) buttons.viewFile->SetVisible(state == Done);
}
