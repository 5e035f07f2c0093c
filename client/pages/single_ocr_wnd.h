#pragma once
// The single-picture page: one picture chosen, dropped or uploaded again, shown in the picture
// view, optionally cut, recognised on a worker thread; the text shown and written as a .txt file
// beside the picture or in the chosen folder. A PDF is shown a page at a time ("上一页",
// "下一页", the page and the page count) and recognised whole.
#include <string>

#include "client/pages/picture_ocr_page.h"

class SingleOCRWnd : public PictureOcrPage {
 public:
  explicit SingleOCRWnd(HWND mainWnd);

  void InitWindow() override;
  void OnClick(TNotifyUI& msg) override;

  // Checks and shows a picture; a missing path does nothing, a refused one keeps the page.
  void OpenPicture(const std::wstring& path);
  // Starts one recognition of the open picture; ignored while one runs or without a picture.
  void StartRecognition();
  // The open picture; empty while none is open.
  const std::wstring& PicturePath() const { return m_picturePath; }

 protected:
  void OnUpload() override;
  void ForgetPicture() override;

 private:
  // Shows page (from 0) of the open PDF.
  void TurnTo(int page);
  void ShowPageControls();

  std::wstring m_picturePath;
  CButtonUI* m_prevPageBtn = nullptr;
  CButtonUI* m_nextPageBtn = nullptr;
  CLabelUI* m_pageCount = nullptr;
  int m_page = 0;
  int m_pages = 1;
};
