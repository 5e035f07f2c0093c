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

// The nickname's width in the title bar (its layout caps it at 280).
int NicknameWidth(const SignInArea& area);
// The 40 × 40 click target over the 36 × 36 avatar, in the sign-in row's coordinates, for a
// nickname of the given width: the avatar's left edge moves left as the nickname grows.
RECT AvatarTargetRect(int nicknameWidth);

// Signed in: the avatar file (drawn as it is, an earlier one when the download failed) and the
// name. Signed out: the sign-in icon and button.
void ShowSignedIn(const SignInArea& area, const std::wstring& avatarFile, const std::wstring& name);
void ShowSignedOut(const SignInArea& area);
