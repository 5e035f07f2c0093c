#pragma once
// The single-picture page: one picture chosen, dropped or uploaded again, shown in the picture
// view, optionally cut, recognised on a worker thread; the text shown and written as a .txt file.
// The page drives the main window's convert buttons with the single-state messages.
#include <cstdint>
#include <memory>
#include <string>

#include "client/imaging/single_ocr_view.h"
#include "client/pages/float_button_wnd.h"
#include "client/pages/single_recognition.h"
#include "kit/ui/ui.h"

class SingleOCRWnd : public WindowImplBase {
 public:
  // mainWnd receives the state messages.
  explicit SingleOCRWnd(HWND mainWnd) : m_mainWnd(mainWnd) {}
  ~SingleOCRWnd() override;

  const wchar_t* GetWindowClassName() const override { return L"SingleOCRWnd"; }
  std::wstring GetSkinFile() override { return L"singleocrwnd.xml"; }
  UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
  int GetResourceID() const override { return 129; }

  void InitWindow() override;
  void OnClick(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

  // Checks and shows a picture; a missing path does nothing, a refused one keeps the page.
  void OpenPicture(const std::wstring& path);
  // Starts one recognition of the open picture; ignored while one runs or without a picture.
  void StartRecognition();
  void ResetPage();
  void EnterMoveMode();
  void EnterCutMode();
  void ShowResult(const std::wstring& text);

  SingleOCRView* View() const { return m_view.get(); }
  bool IsCutMode() const { return m_cutMode; }
  bool IsRecognising() const { return m_recognising; }

 private:
  // The mode buttons, the view's mode and the main window's buttons back to Ready; a shown text
  // goes.
  void SetMode(bool cut);
  void ShowPicture(bool hasPicture);
  void SetFloatButtonsEnabled(bool enabled);
  void Notify(UINT message) const;
  void ApplyOutcome(const SingleRecognitionOutcome& outcome);

  HWND m_mainWnd;
  CButtonUI* m_selectPicBtn = nullptr;
  CHorizontalLayoutUI* m_imageToolbar = nullptr;
  CButtonUI* m_moveBtn = nullptr;
  CButtonUI* m_cutBtn = nullptr;
  CControlUI* m_waitOcr = nullptr;
  CGifAnimUI* m_convertingGif = nullptr;
  CRichEditUI* m_textArea = nullptr;
  std::unique_ptr<SingleOCRView> m_view;
  std::unique_ptr<UploadBtn> m_uploadBtn;
  std::unique_ptr<DeleteBtn> m_deleteBtn;
  bool m_cutMode = false;
  bool m_recognising = false;
  // Bumped by every picture change, so a late outcome for an earlier picture is not shown.
  std::uint64_t m_pictureGeneration = 0;
};
