// SPDX-License-Identifier: GPL-3.0-or-later
// The notification events that quilmo posts to its callers' windows.
#include "interfaces/quilmo.h"

wxDEFINE_EVENT(EVT_MIDIINDATA, MidiInDataEvent);
wxDEFINE_EVENT(EVT_MCINOTIFY, wxThreadEvent);

MidiInDataEvent::MidiInDataEvent(wxEventType type, int id, std::unique_ptr<MidiInBlock> block)
    : wxEvent(id, type), m_block(std::move(block))
{}

// wx clones events only when it needs a copy (never for wxQueueEvent); the copy gets
// a block of its own so that each block has exactly one owner.
wxEvent* MidiInDataEvent::Clone() const
{
    auto copy = m_block ? std::make_unique<MidiInBlock>(*m_block) : nullptr;
    return new MidiInDataEvent(GetEventType(), GetId(), std::move(copy));
}
