// Placeholder until the detail-information dialog lands.
#include "view/KorvanelView.h"

void CKorvanelView::OnDetailInfo() {}
