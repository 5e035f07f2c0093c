/*
 * Plays an animated picture by stepping a frame number on a manager timer. The timer is used as a
 * one-shot: ScheduleNext sets it with the current frame's delay, and DoEvent kills it, advances,
 * invalidates and schedules again. m_bPlaying gates ScheduleNext, so pausing, stopping or hiding
 * ends the chain.
 */
#include "kit/ui/gif_anim.h"

#include "kit/ui/attributes.h"
#include "kit/ui/paint_manager.h"

using namespace kitui;

namespace {
constexpr UINT kFrameTimer = 1;
}

CGifAnimUI::~CGifAnimUI() {
  if (m_pManager) m_pManager->KillTimer(this, kFrameTimer);
}

void CGifAnimUI::DoInit() {
  if (m_bAutoPlay && IsVisible()) PlayGif();
}

void CGifAnimUI::ScheduleNext() {
  if (!m_pManager || !m_bPlaying) return;
  const TImageInfo* image = m_pManager->GetImage(TDrawInfo::Parse(m_sBkImage).file);
  if (!image || image->frames.size() < 2) return;
  // For delays of 100, 0 and 40 the waits are 100, 100 and 40 ms: a delay that is not positive
  // becomes 100.
  const int delay = image->delaysMs[static_cast<size_t>(m_nFrame) % image->delaysMs.size()];
  m_pManager->SetTimer(this, kFrameTimer, static_cast<UINT>(delay > 0 ? delay : 100));
}

void CGifAnimUI::PlayGif() {
  if (m_bPlaying) return;
  m_bPlaying = true;
  ScheduleNext();
}

void CGifAnimUI::PauseGif() {
  m_bPlaying = false;
  if (m_pManager) m_pManager->KillTimer(this, kFrameTimer);
}

void CGifAnimUI::StopGif() {
  PauseGif();
  m_nFrame = 0;
  Invalidate();
}

void CGifAnimUI::SetVisible(bool visible) {
  CControlUI::SetVisible(visible);
  if (IsVisible()) {
    if (m_bAutoPlay || m_bPlaying) PlayGif();
  } else {
    // StopGif clears m_bPlaying, so an animation shown again starts at frame 0, and by itself only
    // with autoplay.
    StopGif();
  }
}

void CGifAnimUI::SetInternVisible(bool visible) {
  CControlUI::SetInternVisible(visible);
  // Without a manager PlayGif would set m_bPlaying but start no timer, and the PlayGif from DoInit
  // would then return at once.
  if (!IsVisible()) StopGif();
  else if (m_bAutoPlay && m_pManager) PlayGif();
}

void CGifAnimUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"autoplay") m_bAutoPlay = ParseBool(value);
  else if (name == L"autosize") return;
  else CControlUI::SetAttribute(name, value);
}

void CGifAnimUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_TIMER && event.wParam == kFrameTimer) {
    const TImageInfo* image = m_pManager ? m_pManager->GetImage(TDrawInfo::Parse(m_sBkImage).file) : nullptr;
    m_pManager->KillTimer(this, kFrameTimer);
    if (image && !image->frames.empty()) {
      m_nFrame = (m_nFrame + 1) % static_cast<int>(image->frames.size());
      Invalidate();
    }
    ScheduleNext();
    return;
  }
  CControlUI::DoEvent(event);
}

void CGifAnimUI::PaintBkImage(cairo_t* cr) {
  if (!m_pManager || m_sBkImage.empty()) return;
  TDrawInfo info = TDrawInfo::Parse(m_sBkImage);
  const TImageInfo* image = m_pManager->GetImage(info.file);
  if (!image || image->frames.empty()) return;
  // The modulo keeps the index valid if the picture now has fewer frames than before.
  cairo_surface_t* frame = image->frames[static_cast<size_t>(m_nFrame) % image->frames.size()];
  CRenderEngine::DrawImage(cr, frame, m_rcItem, {0, 0, image->width, image->height}, {}, 255);
}
