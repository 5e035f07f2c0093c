#pragma once
// What the single-picture and screen-capture pages share: the picture view with its move and cut
// modes and tool bar, the floating upload and delete buttons, the empty page, one recognition at
// a time on a worker thread that the user may cancel, its text put on the clipboard when the
// user chose so and by "复制", and the main window's convert buttons driven by the page's four
// state messages.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "client/imaging/single_ocr_view.h"
#include "client/net/cancel_flag.h"
#include "client/pages/float_button_wnd.h"
#include "client/pages/single_recognition.h"
#include "client/tasks/picture_page_state.h"
#include "client/ui/main_messages.h"
#include "kit/ui/ui.h"

struct PictureOcrPageKind {
  const wchar_t* className;
  const wchar_t* layout;
  const wchar_t* emptyControl;  // shown while no picture is open
  UINT stateNoPicture;          // the first of the four state messages, in order
  UINT stateRetrying;           // the recognition waits to try again
};

class PictureOcrPage : public WindowImplBase {
 public:
  // mainWnd receives the state messages.
  PictureOcrPage(HWND mainWnd, const PictureOcrPageKind& kind) : m_mainWnd(mainWnd), m_kind(kind) {}

  const wchar_t* GetWindowClassName() const override { return m_kind.className; }
  std::wstring GetSkinFile() override { return m_kind.layout; }
  UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
  int GetResourceID() const override { return 129; }

  void InitWindow() override;
  void OnClick(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

  void ResetPage();
  void EnterMoveMode();
  void EnterCutMode();
  void ShowResult(const std::wstring& text);
  // "取消识别": the running recognition is called off; the page is Ready again at once with its
  // picture, no text is written and its late answer is dropped. Nothing when none runs, or when
  // it has its text already (then its outcome follows at once).
  void CancelRecognition();

  SingleOCRView* View() const { return m_view.get(); }
  // The page's result file ("查看文件" opens it); empty while the text is not saved.
  const std::wstring& ResultPath() const { return m_resultPath; }
  bool IsCutMode() const { return m_state.Cutting(); }
  bool IsRecognising() const { return m_state.Recognising(); }
  // A picture is being decoded (DecodeWhileBusy).
  bool IsLoading() const { return m_state.Work() == PageWork::kLoading; }

 protected:
  // The floating upload button.
  virtual void OnUpload() = 0;
  // The page's picture is gone (ResetPage).
  virtual void ForgetPicture() {}
  // Decodes a picture for the view on a thread of its own; meanwhile the page shows itself busy
  // and the interface thread keeps serving the windows. The caller checks IsLoading first.
  ViewPicture DecodeWhileBusy(const std::wstring& path, int page = 0);
  // After the view loaded a new picture: back to move mode and the Ready state.
  void ShowLoadedPicture();
  // Shows the page busy and runs the recognition on its own thread, after any cancelled one of
  // the page has ended (they share the page's files); its outcome comes back to the interface
  // thread. The caller checks m_state.MayRecognise() first. target is where recognise writes the
  // text; a text it could not write is offered another folder under the same name.
  // recognise is told whom to tell when it waits to retry (any thread).
  void RunRecognition(const ResultTarget& target,
                      std::function<SingleRecognitionOutcome(CancelFlag&, const std::function<void()>&)> recognise);
  // Writes the cut file afresh from the view's selection (removing an earlier one first).
  void SaveCut(const std::wstring& cutPath);
  // Tells the main window the page's state, for its convert buttons.
  void NotifyState(ConvertButtonState state) const;

  std::unique_ptr<SingleOCRView> m_view;
  std::wstring m_resultPath;
  PicturePageState m_state;

 private:
  // The mode buttons, the view's mode and the main window's buttons back to Ready; a shown text
  // goes.
  void ShowMode(bool cut);
  void ShowPicture(bool hasPicture);
  // The upload and delete buttons as the state allows.
  void ShowFloatButtons();
  void ApplyOutcome(const SingleRecognitionOutcome& outcome);
  // The failure's message; for a text that could not be written, the offer of another folder.
  void TellFailure();

  HWND m_mainWnd;
  PictureOcrPageKind m_kind;
  CControlUI* m_emptyControl = nullptr;
  CHorizontalLayoutUI* m_imageToolbar = nullptr;
  CButtonUI* m_moveBtn = nullptr;
  CButtonUI* m_cutBtn = nullptr;
  CControlUI* m_waitOcr = nullptr;
  CGifAnimUI* m_convertingGif = nullptr;
  CRichEditUI* m_textArea = nullptr;
  CButtonUI* m_cancelBtn = nullptr;
  CButtonUI* m_copyBtn = nullptr;  // "复制": the shown text onto the clipboard
  std::unique_ptr<UploadBtn> m_uploadBtn;
  std::unique_ptr<DeleteBtn> m_deleteBtn;
  // The running recognition's flag; its outcome is the one shown.
  std::shared_ptr<CancelFlag> m_cancel;
  // Held by a recognition thread while it works: one at a time per page.
  std::shared_ptr<std::mutex> m_workerTurn = std::make_shared<std::mutex>();
  ResultTarget m_target;
  SingleRecognitionOutcome m_told;
  // Bumped by every picture change, so a late outcome for an earlier picture is not shown.
  std::uint64_t m_pictureGeneration = 0;
};

// Recognition and decoding threads of the pages still running (any thread may ask).
int PageThreadsRunning();
