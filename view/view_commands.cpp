// Placeholder until the view's commands land: the hooks exist so the view links.
#include "view/KorvanelView.h"

void CKorvanelView::BindCommandHandlers() {}
void CKorvanelView::LoadSettings() {}
void CKorvanelView::SaveSettings() {}
