#pragma once
// What a picture page (the single-picture and the screen-capture page) is doing, as one value:
// the picture it shows and in which mode, the work it runs on the interface thread while the
// windows keep being served (decoding a picture, a capture of the screen), and whether a
// recognition runs. A recognition goes on on its own thread while the user cuts, opens another
// picture or captures again, so these parts combine; the steps say what each state allows.
enum class PictureView { kEmpty, kMoving, kCutting };
enum class PageWork { kNone, kLoading, kCapturing };

class PicturePageState {
 public:
  PictureView View() const { return m_view; }
  PageWork Work() const { return m_work; }
  bool HasPicture() const { return m_view != PictureView::kEmpty; }
  bool Cutting() const { return m_view == PictureView::kCutting; }
  bool Recognising() const { return m_recognising; }

  // A recognition may start: a picture is shown, none runs and no picture is being decoded
  // (one captured may be recognised while the capture ends).
  bool MayRecognise() const { return HasPicture() && !m_recognising && m_work != PageWork::kLoading; }
  // Upload and delete may be used: neither a recognition nor a decoding holds the picture.
  bool ButtonsEnabled() const { return !m_recognising && m_work != PageWork::kLoading; }

  // Each step is refused (false, nothing changes) where the state does not allow it.
  // Decoding or capturing: one piece of such work at a time.
  bool StartWork(PageWork work);
  void EndWork() { m_work = PageWork::kNone; }
  // A new picture is shown, in move mode.
  void ShowPicture() { m_view = PictureView::kMoving; }
  // Only a picture shown can be cut.
  bool Cut();
  // Out of cut mode; without a picture nothing changes.
  void Move();
  void ForgetPicture() { m_view = PictureView::kEmpty; }
  bool StartRecognition();
  // The recognition ended or was called off.
  bool EndRecognition();

 private:
  PictureView m_view = PictureView::kEmpty;
  PageWork m_work = PageWork::kNone;
  bool m_recognising = false;
};
