// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One zlib stream made of parts compressed apart, side by side on several threads: each
// part but the last ends on a byte boundary with its last block left open (a sync
// flush), so the parts joined in order are one deflate stream, and their checksums are
// combined into the stream's. Each part starts afresh (no dictionary from the one before:
// on the pictures' data that gains 0.05% of the size for 10% of the time).
// Plain C++ on zlib: no toolkit include.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace korvanel {

struct DeflatedPart {
    std::vector<uint8_t> bytes;
    uLong adler = 1;    // of the part's input
    size_t length = 0;  // input bytes
    bool failed = false;
};

// What one thread keeps from part to part: zlib's state and its output buffer.
class PartDeflater {
public:
    PartDeflater(int level, int strategy);
    ~PartDeflater();
    PartDeflater(const PartDeflater&) = delete;
    PartDeflater& operator=(const PartDeflater&) = delete;

    void Deflate(const uint8_t* data, size_t length, bool last, DeflatedPart& part);

private:
    z_stream m_z{};
    bool m_ready = false;
    std::vector<uint8_t> m_out;
};

// The threads a compression takes: one a processor, at most 8.
unsigned DeflateThreads();

// Runs job(worker, i) for i in [0, jobs) on up to threads threads (the caller's among
// them), worker numbering the thread (0 to threads - 1).
void RunOnThreads(size_t jobs, unsigned threads, const std::function<void(unsigned worker, size_t job)>& job);

// The two bytes that begin the stream, and the four that end it (the parts' checksum).
std::vector<uint8_t> ZlibHeader(int level);
std::vector<uint8_t> ZlibTrailer(const std::vector<DeflatedPart>& parts);

// The whole zlib stream of data, compressed in parts of partBytes on threads threads;
// false if zlib failed.
bool DeflateOnThreads(const uint8_t* data, size_t length, int level, int strategy, unsigned threads, size_t partBytes,
                      std::vector<uint8_t>& out);

}  // namespace korvanel
