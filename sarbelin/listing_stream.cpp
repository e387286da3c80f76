// SPDX-License-Identifier: GPL-3.0-or-later
#include "sarbelin/listing_stream.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>

#include <pthread.h>
#include <vector>

#include "document/each_on_threads.h"
#include "document/smf_reader.h"
#include "document/track_walk.h"
#include "sarbelin/listing_builder.h"

namespace korvanel {
namespace {

constexpr size_t kBatch = 4096;  // events read, listed and dropped at a time
// From this size a file's tracks are first read side by side, as the reader does.
constexpr size_t kSideBySide = size_t(1) << 20;

// A track the reader keeps: where it starts, its announced length, where its body ends,
// and where every kBatch-th of its events starts, so that its events can be read again in
// slices side by side.
struct KeptTrack {
    size_t start = 0;
    int32_t length = 0;
    int64_t bodyEnd = 0;
    std::vector<CSmfReader::Mark> marks;
};

// Reads the track whose start the reader is at, events dropped: 1, or the load code that
// stopped it; kept describes it.
int SkipTrack(CSmfReader& reader, KeptTrack& kept)
{
    kept.start = reader.Position();
    int code = reader.ReadTrackStart(kept.length);
    kept.bodyEnd = reader.TrackEnd();
    if (code == kLoadTrackOk) code = reader.SkipTrackEvents(&kept.marks, kBatch);
    return code == 0 ? kLoadTrackOk : code;
}

// The tracks after the header (the reader just past it, count announced) that ReadSong
// keeps, and in code the code that stopped it (left as it is when all are kept). A large
// file's tracks are read side by side, each from its chunk's start, as ReadSong reads
// them: each is what a read one after another gives as long as every track before it
// ended exactly at its announced end; from the first that did not, they are read one
// after another.
std::vector<KeptTrack> TracksKept(std::span<const uint8_t> bytes, CSmfReader& reader, size_t count, int& code,
                                  unsigned threads)
{
    std::vector<KeptTrack> kept;
    const int stop = WalkTracks<KeptTrack>(bytes, reader, count, bytes.size() >= kSideBySide, threads, SkipTrack,
                                           [&](KeptTrack&& track) { kept.push_back(std::move(track)); });
    if (stop != kLoadTrackOk) code = stop;
    return kept;
}

// The second pass: the kept tracks' events read again in slices of kBatch events (from the
// marks), several slices side by side on a few threads, each into a slot of a ring, and
// listed in order from there. Reading is about half of the listing's work; the listing
// itself runs on the caller's thread. Only the ring's slices are held at a time.
class SliceRing {
public:
    static constexpr size_t kSlots = 64;

    struct Slice {
        size_t track = 0;
        size_t mark = 0;  // kNoMark: the track's heading (and a track with no events)
    };
    static constexpr size_t kNoMark = SIZE_MAX;

    SliceRing(std::span<const uint8_t> bytes, const std::vector<KeptTrack>& tracks) : m_bytes(bytes), m_tracks(tracks)
    {
        for (size_t t = 0; t < tracks.size(); ++t) {
            m_slices.push_back({t, kNoMark});
            for (size_t k = 0; k < tracks[t].marks.size(); ++k) m_slices.push_back({t, k});
        }
    }

    // Before readers start: each slot's events take their room once (6 MB in all), which
    // a listing without readers never needs.
    void ReserveSlots()
    {
        for (Slot& slot : m_slots) slot.events.m_arrEvents.reserve(kBatch);
    }

    // A reader's loop: takes slices in order and reads each into its slot when the ring
    // has room for it.
    void Read()
    {
        for (size_t i = m_next++; i < m_slices.size(); i = m_next++) {
            for (size_t done = m_listed.load(); i >= done + kSlots; done = m_listed.load()) {
                if (m_stopped) return;
                m_listed.wait(done);
            }
            if (m_stopped) return;
            Slot& slot = m_slots[i % kSlots];
            try {
                Fill(m_slices[i], slot.events);
            } catch (...) {  // no memory for an event's data: the lister throws it
                slot.failure = std::current_exception();
            }
            slot.state.store(1, std::memory_order_release);
            slot.state.notify_one();
        }
    }

    // The lister: every slice in order to builder, until the builder's sink stops.
    void List(ListingBuilder& builder)
    {
        for (size_t i = 0; i < m_slices.size() && !builder.Stopped(); ++i) {
            Slot& slot = m_slots[i % kSlots];
            slot.state.wait(0, std::memory_order_acquire);
            if (slot.failure) std::rethrow_exception(slot.failure);
            const Slice& slice = m_slices[i];
            if (slice.mark == kNoMark) {
                builder.TrackHeading(m_tracks[slice.track].length);
            } else {
                for (const CMIDIEvent& event : slot.events.m_arrEvents) builder.AddEvent(event);
            }
            slot.state.store(0, std::memory_order_relaxed);
            m_listed.fetch_add(1, std::memory_order_release);
            m_listed.notify_all();
        }
    }

    // Without a reader thread: each slice read and listed in turn.
    void ReadAndList(ListingBuilder& builder)
    {
        CMIDITrack events;
        events.m_arrEvents.reserve(kBatch);
        for (size_t i = 0; i < m_slices.size() && !builder.Stopped(); ++i) {
            const Slice& slice = m_slices[i];
            if (slice.mark == kNoMark) {
                builder.TrackHeading(m_tracks[slice.track].length);
                continue;
            }
            Fill(slice, events);
            for (const CMIDIEvent& event : events.m_arrEvents) builder.AddEvent(event);
        }
    }

    void Stop()
    {
        m_stopped = true;
        m_listed.fetch_add(1);
        m_listed.notify_all();
    }

private:
    struct Slot {
        std::atomic<uint32_t> state{0};  // 1: read, waiting for the lister
        CMIDITrack events;
        std::exception_ptr failure;
    };

    void Fill(const Slice& slice, CMIDITrack& events) const
    {
        events.m_arrEvents.clear();
        if (slice.mark == kNoMark) return;
        const KeptTrack& track = m_tracks[slice.track];
        CSong scratch;
        CSmfReader reader(m_bytes, scratch);
        reader.ResumeAt(track.marks[slice.mark], track.bodyEnd);
        while (reader.Remain() > 0 && events.m_arrEvents.size() < kBatch)
            if (reader.ReadEvent(events) != 0) return;  // never: each was read whole before
    }

    std::span<const uint8_t> m_bytes;
    const std::vector<KeptTrack>& m_tracks;
    std::vector<Slice> m_slices;
    std::array<Slot, kSlots> m_slots;
    std::atomic<size_t> m_next{0};
    std::atomic<size_t> m_listed{0};
    std::atomic<bool> m_stopped{false};
};

constexpr unsigned kReaders = 4;  // threads reading slices for the lister
// Events of up to this many slices are read on the lister's thread: for a small file,
// starting readers and reserving their slots would cost more than the reading.
constexpr size_t kReadByTheLister = 2;

// A reader thread with a small stack (the reading needs little), so that the readers
// take little of the address space a limited process has.
class ReaderThread {
public:
    explicit ReaderThread(SliceRing& ring) : m_ring(ring) {}
    ReaderThread(const ReaderThread&) = delete;
    ReaderThread& operator=(const ReaderThread&) = delete;
    ~ReaderThread() { Join(); }
    bool Start()
    {
        pthread_attr_t attr;
        if (pthread_attr_init(&attr) != 0) return false;
        pthread_attr_setstacksize(&attr, size_t(256) << 10);
        m_started = pthread_create(&m_thread, &attr, &ReaderThread::Run, this) == 0;
        pthread_attr_destroy(&attr);
        return m_started;
    }
    void Join()
    {
        if (m_started) pthread_join(m_thread, nullptr);
        m_started = false;
    }

private:
    static void* Run(void* self)
    {
        static_cast<ReaderThread*>(self)->m_ring.Read();
        return nullptr;
    }
    SliceRing& m_ring;
    pthread_t m_thread{};
    bool m_started = false;
};

// threads: the most to run on, the caller's (the lister) among them.
void ListTracks(std::span<const uint8_t> bytes, const std::vector<KeptTrack>& tracks, ListingBuilder& builder,
                unsigned threads)
{
    size_t eventSlices = 0;
    for (const KeptTrack& track : tracks) eventSlices += track.marks.size();
    if (eventSlices <= kReadByTheLister) threads = 1;
    auto ring = std::make_unique<SliceRing>(bytes, tracks);
    std::vector<std::unique_ptr<ReaderThread>> readers;
    if (threads > 1) ring->ReserveSlots();
    for (unsigned r = 0; r < std::min(kReaders, threads - 1); ++r) {
        auto reader = std::make_unique<ReaderThread>(*ring);
        if (!reader->Start()) break;  // fewer readers
        readers.push_back(std::move(reader));
    }
    auto finish = [&] {
        ring->Stop();
        for (auto& reader : readers) reader->Join();
    };
    try {
        if (readers.empty())
            ring->ReadAndList(builder);
        else
            ring->List(builder);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

}  // namespace

bool StreamListingOfBytes(const std::string& path, std::span<const uint8_t> bytes, const ListingSink& sink,
                          const std::function<void(const LoadOutcome&)>& read, unsigned threads)
{
    // A reader on each processor (up to kReaders) beside the lister.
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency()) + 1;
    // The first pass: the header, and the tracks read whole until the first that is not,
    // as ReadSong reads them one after another.
    CSong header;
    LoadOutcome outcome;
    std::vector<KeptTrack> kept;
    {
        CSmfReader reader(bytes, header);
        outcome.code = reader.ReadHeaderChunk();
        if (outcome.code == kLoadHeaderOk) {
            outcome.headerAccepted = true;
            kept = TracksKept(bytes, reader, header.m_wTrackCount, outcome.code, std::min(threads, 16u));
        } else {
            header = CSong{};  // a header refused leaves the song as it was: empty
        }
    }

    read(outcome);
    Listing chunk;
    ListingBuilder builder(chunk, &sink);
    builder.Start(path, kept.size(), 0);
    builder.Header(header.m_wFormat, header.m_wTrackCount, kept.size(), header.m_wDivision);
    if (!kept.empty()) ListTracks(bytes, kept, builder, threads);
    return builder.Finish();
}

}  // namespace korvanel
