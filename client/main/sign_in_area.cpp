#include "client/main/sign_in_area.h"

#include <algorithm>
#include <string>

namespace {

// The avatar's left edge in the sign-in row when the nickname is empty, its top, its size.
constexpr int kAvatarLeftAtNoNickname = 263;
constexpr int kAvatarTop = 18;
constexpr int kAvatarSize = 36;
constexpr int kTargetSize = 40;

void SetVisible(CControlUI* control, bool visible) {
  if (control) control->SetVisible(visible);
}

}  // namespace

int NicknameWidth(const SignInArea& area) {
  if (!area.nickname) return 0;
  return std::min(area.nickname->MeasureText().cx, area.nickname->GetMaxWidth());
}

RECT AvatarTargetRect(int nicknameWidth) {
  const int margin = (kTargetSize - kAvatarSize) / 2;
  const int left = kAvatarLeftAtNoNickname - nicknameWidth - margin, top = kAvatarTop - margin;
  return {left, top, left + kTargetSize, top + kTargetSize};
}

void ShowSignedIn(const SignInArea& area, const std::wstring& avatarFile, const std::wstring& name) {
  SetVisible(area.loginIcon, false);
  SetVisible(area.loginButton, false);
  if (area.avatar) {
    area.avatar->SetBkImage(avatarFile);
    area.avatar->SetVisible(true);
  }
  int width = 0;
  if (area.nickname) {
    area.nickname->SetText(name);
    width = NicknameWidth(area);
    area.nickname->SetAttribute(L"width", std::to_wstring(width));
    area.nickname->SetVisible(true);
  }
  if (area.avatarTarget) {
    const RECT target = AvatarTargetRect(width);
    area.avatarTarget->SetAttribute(L"pos", std::to_wstring(target.left) + L"," + std::to_wstring(target.top) + L"," +
                                                std::to_wstring(target.right) + L"," + std::to_wstring(target.bottom));
    area.avatarTarget->SetVisible(true);
    area.avatarTarget->NeedParentUpdate();
  }
}

void ShowSignedOut(const SignInArea& area) {
  SetVisible(area.avatar, false);
  SetVisible(area.avatarTarget, false);
  if (area.nickname) {
    area.nickname->SetText(L"");
    area.nickname->SetVisible(false);
  }
  SetVisible(area.loginIcon, true);
  SetVisible(area.loginButton, true);
}
