/*
 * Opens the picture and folder dialogs and turns their result into a path, a longer list or a
 * folder. All three go through ChooseMarked, which holds the dialog mark while the chooser is
 * open.
 */
#include "client/ui/file_choosers.h"

#include "client/app/dialog_mark.h"
#include "kit/ui/file_chooser.h"
#include "kit/win/shown_mark.h"

namespace {

bool ChooseMarked(HWND owner, const ChooserRequest& request, std::vector<std::wstring>& chosen) {
  // Must stay a named local: it lasts until the dialog has returned.
  const ShownMark mark(kDialogMarkName);
  return ChooseFilesDialog(owner, request, chosen);
}

std::vector<FileFilter> PictureFilters() {
  return {{kPictureFilterName, {L"*.png", L"*.jpg", L"*.jpeg", L"*.bmp", L"*.gif", L"*.tif", L"*.tiff", L"*.pdf"}}};
}

}  // namespace

std::wstring ChoosePictureFile(HWND owner) {
  std::vector<std::wstring> chosen;
  if (!ChooseMarked(owner, {ChooserMode::OpenFile, L"请选择一个文件", PictureFilters()}, chosen) ||
      chosen.empty())
    return {};
  return chosen.front();
}

bool ChoosePictureFiles(HWND owner, std::vector<std::wstring>& paths) {
  std::vector<std::wstring> chosen;
  if (!ChooseMarked(owner, {ChooserMode::OpenFiles, L"选择文件", PictureFilters()}, chosen)) return false;
  // Appended, so paths already in the caller's list stay.
  paths.insert(paths.end(), chosen.begin(), chosen.end());
  return true;
}

bool ChooseFolder(HWND owner, std::wstring& folder) {
  std::vector<std::wstring> chosen;
  if (!ChooseMarked(owner, {ChooserMode::Folder, L"选择一个文件夹", {}}, chosen) || chosen.empty() ||
      chosen.front().empty())
    return false;
  folder = chosen.front();
  // The check above rules out an empty path, so back() is valid. "/data/pics" becomes
  // "/data/pics/"; "/" stays.
  if (folder.back() != L'/') folder += L'/';
  return true;
}
