// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// korvanel-cli list: the listing's chunks converted to UTF-8 (LF line ends) and written
// on a thread of its own, so the conversion of one chunk overlaps the making of the
// next. Add and Finish are called by one thread (the listing's); the helper thread only
// converts the copies it is handed and writes them. Without a helper thread (a small
// listing, or none could be started) Add converts and writes at once.
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/file_batch.h"
#include "sarbelin/listing.h"

namespace korvanel::cli {

class Utf8ListingWriter {
public:
    explicit Utf8ListingWriter(FileOutput& out);
    ~Utf8ListingWriter();
    Utf8ListingWriter(const Utf8ListingWriter&) = delete;
    Utf8ListingWriter& operator=(const Utf8ListingWriter&) = delete;

    // Takes a copy of the chunk's lines; false once a write has failed.
    bool Add(const Listing& chunk);
    // Waits until everything added is written; true when all of it was.
    bool Finish();
    // The errno of the failed write (after Finish), when the output set one.
    int Error() const { return m_error; }

private:
    struct Chunk {
        std::vector<char> bytes;        // the lines, each followed by CR LF
        std::vector<uint32_t> lengths;  // each line's length without its CR LF
    };
    void StartHelper();
    void Run();
    bool Write(const Chunk& chunk);

    FileOutput& m_out;               // written by one thread at a time: the helper, or Add without one
    std::unique_ptr<char[]> m_utf8;  // a piece of the converted chunk (never zero-filled)
    size_t m_utf8Size = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_ready;  // a chunk to write, or the end
    std::condition_variable m_space;  // room in the queue, or the writer is done
    std::deque<Chunk> m_queue;
    std::vector<Chunk> m_spare;  // written chunks, their buffers kept for reuse
    bool m_ending = false;
    bool m_failed = false;
    bool m_finished = false;
    bool m_helperTried = false;  // the helper is started with the first large chunk or the second
    size_t m_added = 0;
    int m_error = 0;
};

}  // namespace korvanel::cli
