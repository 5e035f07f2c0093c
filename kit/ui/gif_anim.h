/*
 * Declares a control that draws its background picture frame by frame, with play, pause and stop,
 * and ties playback to visibility.
 */
#pragma once
// An animated GIF played from its bkimage; hidden animations stop.
#include "kit/ui/control.h"

class CGifAnimUI : public CControlUI {
 public:
  ~CGifAnimUI() override;
  std::wstring GetClass() const override { return L"GifAnimUI"; }
  void PlayGif();
  void PauseGif();
  void StopGif();
  bool IsPlaying() const { return m_bPlaying; }
  int GetFrame() const { return m_nFrame; }
  void DoInit() override;
  void SetVisible(bool visible = true) override;
  void SetInternVisible(bool visible = true) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void DoEvent(TEventUI& event) override;
  void PaintBkImage(cairo_t* cr) override;

 private:
  void ScheduleNext();
  bool m_bAutoPlay = true;
  bool m_bPlaying = false;
  // Index of the frame shown; PauseGif keeps it and StopGif resets it to 0.
  int m_nFrame = 0;
};
