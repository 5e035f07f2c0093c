#pragma once
// Named controls of a layout, looked up once with their type.
#include "kit/ui/ui.h"

// The control of this name and type; nullptr when the layout has none or it is of another kind.
template <typename T>
T* FindTyped(CPaintManagerUI& manager, const wchar_t* name) {
  return dynamic_cast<T*>(manager.FindControl(name));
}
