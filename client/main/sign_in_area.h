#pragma once
// The title bar's sign-in area: the sign-in icon and button while signed out; the avatar, the
// nickname and the avatar's click target while signed in.
#include <string>

#include "client/ui/head_icon.h"
#include "kit/ui/ui.h"

struct SignInArea {
  CButtonUI* loginIcon = nullptr;
  CButtonUI* loginButton = nullptr;
  CHeadIconUI* avatar = nullptr;
  CButtonUI* avatarTarget = nullptr;
  CButtonUI* nickname = nullptr;
};

// Makes avatarTarget the avatar's 40 × 40 click target: it follows the avatar, whose left edge
// moves left as the nickname grows.
void AttachAvatarTarget(const SignInArea& area);

// Signed in: the avatar file (drawn as it is, an earlier one when the download failed) and the
// name, cut with an ellipsis where it is too long for the title bar. Signed out: the sign-in icon
// and button.
void ShowSignedIn(const SignInArea& area, const std::wstring& avatarFile, const std::wstring& name);
void ShowSignedOut(const SignInArea& area);
