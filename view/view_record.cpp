// Placeholder until recording lands.
#include "interfaces/quilmo.h"
#include "view/KorvanelView.h"

void CKorvanelView::OnRecord() {}
void CKorvanelView::StartRecording() {}
void CKorvanelView::StopRecording() {}
void CKorvanelView::AppendFixedEvent(const uint8_t*, int) {}
int CKorvanelView::OnMidiInData(MidiInDataEvent& event)
{
    event.TakeBlock();  // the view frees every block it is given
    return 0;
}
void CKorvanelView::CloseRecording() {}
