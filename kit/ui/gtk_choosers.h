#pragma once
// The GTK backend's file and folder choosers. Internal to kit/ui; interface thread only.
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "kit/ui/file_chooser.h"

namespace kitui {

// Runs a modal GtkFileChooserDialog over parent (may be null); the chosen paths, folders ending
// in "/". False when cancelled or nothing was chosen.
bool RunGtkChooser(GtkWidget* parent, const ChooserRequest& request, std::vector<std::wstring>& chosen);

}  // namespace kitui
