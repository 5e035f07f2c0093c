#include "client/main/convert_buttons.h"

void ApplyConvertButtonState(const ConvertButtons& buttons, ConvertButtonState state) {
  using enum ConvertButtonState;
  if (buttons.start) {
    buttons.start->SetVisible(state == NoPicture || state == Ready);
    buttons.start->SetEnabled(state == Ready);
  }
  if (buttons.recognising) buttons.recognising->SetVisible(state == Recognising);
  if (buttons.viewFile) buttons.viewFile->SetVisible(state == Done);
}
