// Placeholder until recording lands: the hooks exist so the view links.
#include "view/KorvanelView.h"

void CKorvanelView::BindRecordHandlers() {}
void CKorvanelView::CloseRecording() {}
