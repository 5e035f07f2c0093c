/*
 * Switches the title bar between two complementary sets of controls, skipping null ones, so either
 * state can follow the other or be set again.
 */
#include "client/main/sign_in_area.h"

namespace {

constexpr int kTargetSize = 40;

void SetVisible(CControlUI* control, bool visible) {
  if (control) control->SetVisible(visible);
}

}  // namespace

void AttachAvatarTarget(const SignInArea& area) {
  if (area.avatar) area.avatar->SetClickTarget(area.avatarTarget, kTargetSize);
}

void ShowSignedIn(const SignInArea& area, const std::wstring& avatarFile, const std::wstring& name) {
  SetVisible(area.loginIcon, false);
  SetVisible(area.loginButton, false);
  if (area.avatar) {
    area.avatar->SetBkImage(avatarFile);
    area.avatar->SetVisible(true);
  }
  if (area.nickname) {
    area.nickname->SetText(name);
    area.nickname->SetVisible(true);
  }
  if (area.avatarTarget) area.avatarTarget->SetVisible(true);
}

void ShowSignedOut(const SignInArea& area) {
  // The avatar keeps its image while hidden; the next ShowSignedIn replaces it.
  SetVisible(area.avatar, false);
  SetVisible(area.avatarTarget, false);
  if (area.nickname) {
    // Emptied as well as hidden, so the previous user's name does not linger in the control.
    area.nickname->SetText(L"");
    area.nickname->SetVisible(false);
  }
  SetVisible(area.loginIcon, true);
  SetVisible(area.loginButton, true);
}
