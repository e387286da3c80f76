// Placeholder until the view's commands land.
#include "view/KorvanelView.h"

#include <wx/event.h>

void CKorvanelView::OnKeyboard() {}
void CKorvanelView::OnUpdateKeyboard(wxUpdateUIEvent& event) { event.Check(m_bKeyboard); }
void CKorvanelView::OnRhythm() {}
void CKorvanelView::OnMidiSet() {}
void CKorvanelView::OnPlay() {}
int CKorvanelView::OnMciNotify() { return 0; }
void CKorvanelView::LoadSettings() {}
void CKorvanelView::SaveSettings() {}
