#pragma once
// A real GTK 3 dialog on the X display of DISPLAY (the test's Xvfb), captured as a picture.
#include <string>
#include <vector>

// PNG bytes of a dialog showing the message lines over a row of buttons; empty when GTK cannot
// start or the capture fails.
std::string GtkDialogShot(const std::vector<std::string>& message,
                          const std::vector<std::string>& buttons);
