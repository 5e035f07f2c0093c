/*
 * Guards the steps of a picture page: view, work and recognition change separately, and a refused
 * step leaves all three as they were.
 */
#include "client/tasks/picture_page_state.h"

bool PicturePageState::StartWork(PageWork work) {
  // Starting kNone is refused too, so true means work began.
  if (m_work != PageWork::kNone || work == PageWork::kNone) return false;
  m_work = work;
  return true;
}

bool PicturePageState::Cut() {
  if (!HasPicture()) return false;
  m_view = PictureView::kCutting;
  return true;
}

void PicturePageState::Move() {
  if (Cutting()) m_view = PictureView::kMoving;
}

bool PicturePageState::StartRecognition() {
  if (!MayRecognise()) return false;
  m_recognising = true;
  return true;
}

bool PicturePageState::EndRecognition() {
  if (!m_recognising) return false;
  m_recognising = false;
  return true;
}
