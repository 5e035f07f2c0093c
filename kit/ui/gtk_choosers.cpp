/*
 * Runs a modal GTK dialog for picking a file, several files or a folder, and hands the result back
 * as wide-string paths. Each filter of the request becomes a GtkFileFilter holding its own
 * lowercased copy of the patterns, which a callback tests against file names while the dialog
 * runs. The dialog and the list of names GTK returns are both freed by scope, on the cancelled
 * path too.
 */
#include "kit/ui/gtk_choosers.h"

#include <fnmatch.h>

#include <memory>

#include "kit/win/encoding.h"

namespace kitui {
namespace {

// Name patterns ("*.png") matched without case against a file's own name bytes: the display name
// of a name that is not UTF-8 carries a note, so a plain pattern would never match it.
gboolean MatchesCaseFree(const GtkFileFilterInfo* info, gpointer data) {
  if (!info->filename) return FALSE;
  std::string name = info->filename;
  // With no slash find_last_of gives npos, and npos + 1 wraps to 0, so nothing is erased.
  // "/pics/Shot.PNG" becomes "Shot.PNG", then "shot.png", which "*.png" matches.
  name.erase(0, name.find_last_of('/') + 1);
  for (char& c : name) c = g_ascii_tolower(c);
  for (const std::string& pattern : *static_cast<const std::vector<std::string>*>(data))
    if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0) return TRUE;
  return FALSE;
}

void AddCaseFreePatterns(GtkFileFilter* filter, const std::vector<std::wstring>& patterns) {
  auto lowered = std::make_unique<std::vector<std::string>>();
  for (const std::wstring& pattern : patterns) {
    std::string narrow = WideToAnsi(pattern);
    for (char& c : narrow) c = g_ascii_tolower(c);
    lowered->push_back(std::move(narrow));
  }
  // The filter takes over the list and deletes it through the lambda when it is itself destroyed,
  // so the patterns outlive this call.
  gtk_file_filter_add_custom(filter, GTK_FILE_FILTER_FILENAME, MatchesCaseFree, lowered.release(),
                             [](gpointer data) { delete static_cast<std::vector<std::string>*>(data); });
}

struct WidgetDestroyer {
  void operator()(GtkWidget* widget) const { gtk_widget_destroy(widget); }
};

// The chosen names; each is freed with the list.
struct NameList {
  GSList* names;
  ~NameList() { g_slist_free_full(names, g_free); }
};

}  // namespace

bool RunGtkChooser(GtkWidget* parent, const ChooserRequest& request, std::vector<std::wstring>& chosen) {
  const bool folder = request.mode == ChooserMode::Folder;
  std::unique_ptr<GtkWidget, WidgetDestroyer> dialog(gtk_file_chooser_dialog_new(
      WideToUtf8(request.title).c_str(), parent ? GTK_WINDOW(parent) : nullptr,
      folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, "取消", GTK_RESPONSE_CANCEL,
      folder ? "选择" : "打开", GTK_RESPONSE_ACCEPT, nullptr));
  gtk_window_set_modal(GTK_WINDOW(dialog.get()), TRUE);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog.get());
  gtk_file_chooser_set_select_multiple(chooser, request.mode == ChooserMode::OpenFiles);
  for (const FileFilter& f : request.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, WideToUtf8(f.name).c_str());
    AddCaseFreePatterns(filter, f.patterns);
    // The chooser takes the filter's floating reference, so there is nothing to unref here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
  if (gtk_dialog_run(GTK_DIALOG(dialog.get())) != GTK_RESPONSE_ACCEPT) return false;
  const NameList files{gtk_file_chooser_get_filenames(chooser)};
  for (GSList* f = files.names; f; f = f->next) {
    std::wstring path = AnsiToWide(static_cast<const char*>(f->data));
    // A chosen folder "/a/b" becomes "/a/b/", while "/" stays as it is.
    if (folder && (path.empty() || path.back() != L'/')) path += L'/';
    chosen.push_back(path);
  }
  // Paths are appended and the whole vector is tested, so the caller has to pass it in empty.
  return !chosen.empty();
}

}  // namespace kitui
