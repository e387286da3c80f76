// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in synthesizer's sample clock and timed messages: rendering block by block
// with each block's due messages applied first (the render thread: the audio driver's,
// or the caller of Render), and the senders' schedules.
#include <algorithm>
#include <chrono>
#include <new>
#include <thread>

#include "platform/steady_clock.h"
#include "platform/synth_impl.h"
#include "platform/synth_schedule.h"

namespace korvanel {
namespace {

// A full queue empties as the synth renders; one that stays full for this long means
// nothing renders any more.
constexpr auto kFullWait = std::chrono::seconds(1);

void Apply(void* synth, const uint8_t* data, size_t size)
{
    ApplyMessage(static_cast<fluid_synth_t*>(synth), data, size);
}

}  // namespace

void BuiltinSynth::Impl::SetClock(int64_t sampleRate)
{
    const int64_t frames = rendered.load(std::memory_order_relaxed);
    const int64_t now = ClockAt(frames);
    clockBaseUs = std::max(midi::SteadyClockUs(), now);
    clockBaseFrames = frames;
    rate = sampleRate;
}

bool BuiltinSynth::Impl::RenderBlocks(float* left, float* right, int frames)
{
    fluid_synth_t* s = synth.get();
    for (int done = 0; done < frames;) {
        const int64_t at = rendered.load(std::memory_order_relaxed);
        const int64_t into = at % block;
        if (into == 0) {
            // What is due before the block's middle sounds from its start: each message
            // lands on the block boundary nearest to its time.
            const int64_t before = ClockAt(at + block / 2);
            for (SynthLaneSlot* slot = lanes.load(std::memory_order_acquire); slot; slot = slot->next) {
                // Read before the queue: a slot seen draining has had its last message.
                const int state = slot->state.load(std::memory_order_acquire);
                if (state == SynthLaneSlot::kFree) continue;
                const bool empty = slot->lane.ApplyDue(before, Apply, s);
                if (state == SynthLaneSlot::kDraining && empty)
                    slot->state.store(SynthLaneSlot::kFree, std::memory_order_release);
            }
        }
        const int length = static_cast<int>(std::min<int64_t>(block - into, frames - done));
        if (fluid_synth_write_float(s, length, left + done, 0, 1, right + done, 0, 1) != FLUID_OK) return false;
        rendered.store(at + length, std::memory_order_release);
        done += length;
    }
    return true;
}

int64_t BuiltinSynth::ClockUs() const
{
    const int64_t us = m_impl->ClockAt(m_impl->rendered.load(std::memory_order_acquire));
    // Nothing renders any more: time goes on, so that a sender waiting for it wakes.
    if (m_impl->JackGone()) return std::max(us, midi::SteadyClockUs());
    return us;
}

bool BuiltinSynth::Render(float* left, float* right, int frames)
{
    return m_impl->RenderBlocks(left, right, frames);
}

std::unique_ptr<SynthSchedule> BuiltinSynth::OpenSchedule()
{
    Impl& impl = *m_impl;
    std::lock_guard lock(impl.laneMutex);
    SynthLaneSlot* slot = nullptr;
    for (SynthLaneSlot* s = impl.lanes.load(std::memory_order_acquire); s && !slot; s = s->next) {
        int free = SynthLaneSlot::kFree;
        if (s->state.compare_exchange_strong(free, SynthLaneSlot::kOpen, std::memory_order_acq_rel)) slot = s;
    }
    try {
        if (!slot) {
            auto fresh = std::make_unique<SynthLaneSlot>();
            fresh->state.store(SynthLaneSlot::kOpen, std::memory_order_relaxed);
            fresh->next = impl.lanes.load(std::memory_order_relaxed);
            impl.laneStore.push_back(std::move(fresh));
            slot = impl.laneStore.back().get();
            impl.lanes.store(slot, std::memory_order_release);
        }
        slot->lane.Reset(ClockUs());
        return std::unique_ptr<SynthSchedule>(new SynthSchedule(impl, *slot));
    } catch (const std::bad_alloc&) {
        if (slot) slot->state.store(SynthLaneSlot::kFree, std::memory_order_release);
        return nullptr;
    }
}

SynthSchedule::SynthSchedule(BuiltinSynth::Impl& synth, SynthLaneSlot& slot) : m_synth(synth), m_slot(slot)
{}

SynthSchedule::~SynthSchedule()
{
    std::lock_guard lock(m_mutex);
    m_slot.state.store(SynthLaneSlot::kDraining, std::memory_order_release);
}

bool SynthSchedule::SendAt(const uint8_t* data, size_t size, int64_t dueUs)
{
    std::lock_guard lock(m_mutex);
    const auto until = std::chrono::steady_clock::now() + kFullWait;
    for (;;) {
        switch (m_slot.lane.Queue(dueUs, data, size)) {
        case synth::TimedLane::Push::Queued: return true;
        case synth::TimedLane::Push::TooLong:
            // Longer than any system exclusive message FluidSynth acts on.
            ApplyMessage(m_synth.synth.get(), data, size);
            return true;
        case synth::TimedLane::Push::Full: break;
        }
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int64_t SynthSchedule::DropPending()
{
    std::lock_guard lock(m_mutex);
    return m_slot.lane.Drop(Apply, m_synth.synth.get());
}

}  // namespace korvanel
