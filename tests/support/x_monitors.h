#pragma once
// Desktop tests: monitors laid out on the X screen with RandR, removed again when the object goes.
// The primary one takes the screen's output (programs see it where it is put, away from the origin
// for instance); the others lie beside it without an output.
#include <string>
#include <vector>

#include "kit/ui/types.h"

class XMonitors {
 public:
  struct Monitor {
    std::string name;
    RECT rect;
    bool primary;
  };
  explicit XMonitors(const std::vector<Monitor>& monitors);
  ~XMonitors();
  XMonitors(const XMonitors&) = delete;
  XMonitors& operator=(const XMonitors&) = delete;
  bool ok() const { return m_display != nullptr; }

 private:
  void* m_display;
  std::vector<std::string> m_names;
};
