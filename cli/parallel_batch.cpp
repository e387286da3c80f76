// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/parallel_batch.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/command.h"
#include "cli/gather_buffer.h"

namespace korvanel::cli {
namespace {

struct Piece {
    size_t at;  // the message comes after this many bytes of the output
    std::string text;
};

// One worker thread's own: its spare blocks, and the bytes gathered by it and not yet
// written (its files done before their turn, and the one it runs).
struct Worker {
    explicit Worker(size_t spareBlocks) : spare(spareBlocks) {}
    SpareBlocks spare;
    std::atomic<size_t> held{0};
};

// One file. The worker running it owns everything but done until it sets done; then the
// calling thread reads it. Apart from its neighbours', so that the workers' stores do not
// meet on one cache line.
struct alignas(64) Slot {
    std::atomic<int> done{0};
    int status = kExitOk;
    bool streamed = false;     // its output went out as it was made: nothing is left here
    Worker* worker = nullptr;  // the one that ran it
    GatherBuffer out;
    std::vector<Piece> pieces;
};

// No thread does nothing but write: whichever worker ends a file writes every file that is
// due and done (holding the writer's token), so nobody waits for a file or is woken for
// one. A worker that cannot take the token leaves the writing to the holder, who looks
// again after it gives the token back. Those two steps (done set, then the token tried;
// the token given back, then done read) are sequentially consistent, so one of the two
// threads always sees the other's. Workers wait only for their file's turn (the bound),
// and are woken only when one says it waits.
struct Batch {
    const BatchStreams& streams;
    size_t bound;
    std::vector<Slot> slots;
    std::atomic<size_t> next{0};           // the next file to start
    std::atomic<size_t> current{0};        // the file whose output is due; its worker owns the writer
    std::atomic<bool> writing{false};      // the token: held while a thread writes done files
    std::atomic<unsigned> turnWaiters{0};  // workers waiting for current
};

// Writes what a file gathered, the messages in their places, and gives its memory back:
// its large blocks to the thread that gathered it (by owner: that thread itself, turning
// to stream or writing its own file), the rest to the allocator.
void Emit(const BatchStreams& streams, Slot& slot, bool owner)
{
    streams.out.BeginRecord();
    auto write = [&streams](std::string_view piece) { streams.out.Write(piece); };
    size_t done = 0;
    for (const Piece& piece : slot.pieces) {
        slot.out.Each(done, piece.at, write);
        done = piece.at;
        streams.out.Flush();
        streams.err(piece.text);
    }
    slot.out.Each(done, slot.out.size(), write);
    slot.worker->held.fetch_sub(slot.out.size(), std::memory_order_relaxed);
    slot.out.Release(&slot.worker->spare, owner);
    std::vector<Piece>().swap(slot.pieces);
}

// A worker's output for one file: gathered until the file's turn, streamed from then on.
class TurnOutput final : public FileOutput {
public:
    TurnOutput(Batch& batch, size_t index, Worker& worker)
        : m_batch(batch), m_index(index), m_slot(batch.slots[index]), m_worker(worker)
    {
        m_slot.worker = &worker;
        m_slot.out.TakeFrom(&worker.spare);
    }
    ~TurnOutput() override { m_worker.held.fetch_sub(m_holding, std::memory_order_relaxed); }

    void Holding(size_t bytes) override
    {
        m_worker.held.fetch_add(bytes, std::memory_order_relaxed);
        m_holding += bytes;
    }

    bool Out(std::string_view text) override
    {
        if (!m_streaming) {
            if (!MyTurn()) {
                // The bound holds for all this thread gathered, whatever the number of files.
                if (m_worker.held.load(std::memory_order_relaxed) + text.size() <= m_batch.bound) {
                    m_slot.out.Append(text);
                    m_worker.held.fetch_add(text.size(), std::memory_order_relaxed);
                    return true;
                }
                WaitForTurn();
            }
            Stream();
        }
        return m_batch.streams.out.Write(text);
    }

    void Err(std::string_view text) override
    {
        if (!m_streaming && MyTurn()) Stream();
        if (m_streaming) {
            m_batch.streams.out.Flush();
            m_batch.streams.err(text);
        } else {
            m_slot.pieces.push_back({m_slot.out.size(), std::string(text)});
        }
    }

private:
    bool MyTurn() const { return m_batch.current.load(std::memory_order_acquire) == m_index; }
    void WaitForTurn()
    {
        m_batch.turnWaiters.fetch_add(1);
        for (size_t due; (due = m_batch.current.load()) != m_index;) m_batch.current.wait(due);
        m_batch.turnWaiters.fetch_sub(1, std::memory_order_relaxed);
    }
    void Stream()
    {
        m_streaming = true;
        m_slot.streamed = true;
        Emit(m_batch.streams, m_slot, true);
    }

    Batch& m_batch;
    size_t m_index;
    Slot& m_slot;
    Worker& m_worker;
    bool m_streaming = false;
    size_t m_holding = 0;  // the file's own bytes, counted in held while it runs
};

// Writes the files that are due and done, while this thread can take the token.
void WriteDone(Batch& batch, Worker& self)
{
    const size_t count = batch.slots.size();
    for (;;) {
        if (batch.writing.exchange(true)) return;  // the holder looks again after this file
        size_t i = batch.current.load();
        for (; i < count && batch.slots[i].done.load() != 0; ++i) {
            Slot& slot = batch.slots[i];
            if (!slot.streamed) Emit(batch.streams, slot, slot.worker == &self);
            batch.current.store(i + 1);
            if (batch.turnWaiters.load() > 0) batch.current.notify_all();
        }
        batch.writing.store(false);
        if (i == count || batch.slots[i].done.load() == 0) return;
    }
}

}  // namespace

std::optional<int> RunInOrder(size_t count, unsigned threads, const BatchStreams& streams,
                              const std::function<int(size_t index, FileOutput& out)>& run, size_t bound)
{
    Batch batch{streams, bound, std::vector<Slot>(count)};
    // Each thread keeps as many spare blocks as it may gather.
    std::vector<std::unique_ptr<Worker>> states;
    for (unsigned w = 0; w < threads; ++w)
        states.push_back(std::make_unique<Worker>(bound / GatherBuffer::kLargest + 1));
    auto work = [&batch, &run, count](Worker& worker) {
        for (size_t i; (i = batch.next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            Slot& slot = batch.slots[i];
            {
                TurnOutput out(batch, i, worker);
                try {
                    slot.status = run(i, out);
                } catch (...) {  // run reports what it can; nothing may end the thread
                    slot.status = kExitUsage;
                }
            }
            slot.done.store(1);
            WriteDone(batch, worker);
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (unsigned w = 0; w < threads; ++w) {
        try {
            workers.emplace_back(work, std::ref(*states[w]));
        } catch (const std::system_error&) {
            break;  // no more threads: those started take every file
        }
    }
    if (workers.empty()) return std::nullopt;
    for (std::thread& worker : workers) worker.join();

    int worst = kExitOk;
    for (const Slot& slot : batch.slots) worst = std::max(worst, slot.status);
    return worst;
}

}  // namespace korvanel::cli
