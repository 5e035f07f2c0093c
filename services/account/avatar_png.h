#pragma once
// Generated avatar pictures: a head-and-shoulders figure on a colour chosen by the account id.
#include <string>

inline constexpr int kAvatarSize = 72;

// PNG bytes of the avatar for seed (the same seed always gives the same picture).
// Throws std::runtime_error when drawing or encoding fails.
std::string AvatarPng(const std::string& seed);
