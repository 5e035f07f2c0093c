#pragma once
// Where an address goes when a page asks for a new window with a target name.
#include <string>

enum class NewWindowPlace {
  SystemBrowser,  // empty or "_blank" target, an http or https address, the user's click behind it
  SameView,       // "_self" or any other name but "wontOpen"
  Nowhere,        // "wontOpen", a blank target with any other scheme (file:/// included), or
                  // one that no click of the user asked for
};

// userClick: the request came from the user's click on the site's own page, the first of that
// click (web_view.h). Without one a page would open the browser as often as it liked.
NewWindowPlace PlaceForNewWindow(const std::wstring& target, const std::wstring& url, bool userClick);
