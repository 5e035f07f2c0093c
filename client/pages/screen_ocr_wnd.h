#pragma once
// The screen-capture page: ctrl+2, a click on the empty page's picture or the upload button hides
// the main window and runs a capture of the screen; the region is shown in the picture view, where it can be moved, zoomed
// and cut as on the single-picture page, and recognised into a .txt file named after the date
// and time, on the Desktop or in the chosen folder: at once when the user chose so (the main
// window is asked, as by "开始识别"), and again after a cut.
#include <functional>
#include <string>

#include "client/pages/picture_ocr_page.h"

class ScreenOCRWnd : public PictureOcrPage {
 public:
  // mainWnd receives the state messages and leaves the screen during a capture; showPage switches
  // it to this page.
  ScreenOCRWnd(HWND mainWnd, std::function<void()> showPage);

  // Runs a capture and shows its region, then has it recognised if the user chose so; ignored
  // while a capture is on screen.
  void CaptureScreen();
  // Shows the captured file; a missing or undecodable file leaves the page as it was.
  void OpenCapturedPicture(const std::wstring& path);
  // Starts one recognition of the shown capture; ignored while one runs or without a capture.
  void StartRecognition();

  bool IsCapturing() const { return m_state.Work() == PageWork::kCapturing; }
  void OnClick(TNotifyUI& msg) override;

 protected:
  void OnUpload() override;

 private:
  HWND m_mainWnd;
  std::function<void()> m_showPage;
};
