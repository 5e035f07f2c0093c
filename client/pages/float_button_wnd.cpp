/*
 * Finds the button when the window is initialised, then forwards its clicks and its enabled state.
 */
#include "client/pages/float_button_wnd.h"

void FloatButtonWnd::InitWindow() { m_button = m_PaintManager.FindControl<CButtonUI>(m_buttonName); }

void FloatButtonWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == m_button && m_onClick) m_onClick();
}

void FloatButtonWnd::SetButtonEnabled(bool enabled) {
  if (m_button) m_button->SetEnabled(enabled);
}
