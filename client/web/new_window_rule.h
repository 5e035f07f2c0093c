#pragma once
// Where an address goes when a page asks for a new window with a target name.
#include <string>

enum class NewWindowPlace {
  SystemBrowser,  // empty or "_blank" target, an http or https address
  SameView,       // "_self" or any other name but "wontOpen"
  Nowhere,        // "wontOpen", or a blank target with any other scheme (file:/// included)
};

NewWindowPlace PlaceForNewWindow(const std::wstring& target, const std::wstring& url);
