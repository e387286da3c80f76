// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/utf8_listing_writer.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <string_view>
#include <system_error>

#include "text/cp932.h"

namespace korvanel::cli {
namespace {
constexpr size_t kQueued = 2;                // chunks of about 1 MB waiting at most
constexpr size_t kPiece = size_t(64) << 10;  // converted text handed on at a time
// A listing that ends within its first chunk smaller than this (a small file's) is
// converted on the caller's thread: starting a thread costs more than it saves there.
constexpr size_t kHelperFrom = size_t(256) << 10;
}  // namespace

Utf8ListingWriter::Utf8ListingWriter(FileOutput& out) : m_out(out)
{}

void Utf8ListingWriter::StartHelper()
{
    m_helperTried = true;
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No helper thread: Add writes each chunk itself.
    }
}

Utf8ListingWriter::~Utf8ListingWriter()
{
    Finish();
}

bool Utf8ListingWriter::Add(const Listing& listing)
{
    if (!m_helperTried && (m_added > 0 || listing.LogBytes().size() >= kHelperFrom)) StartHelper();
    ++m_added;
    Chunk chunk;
    {
        std::unique_lock lock(m_mutex);
        if (m_failed) return false;
        if (m_thread.joinable()) {
            m_space.wait(lock, [this] { return m_queue.size() < kQueued || m_failed; });
            if (m_failed) return false;
        }
        if (!m_spare.empty()) {
            chunk = std::move(m_spare.back());
            m_spare.pop_back();
        }
    }
    const auto bytes = listing.LogBytes();
    chunk.bytes.assign(bytes.begin(), bytes.end());
    chunk.lengths.resize(listing.LineCount());
    for (size_t i = 0; i < listing.LineCount(); ++i) chunk.lengths[i] = uint32_t(listing.Line(i).size());
    if (!m_thread.joinable()) {
        const bool ok = Write(chunk);
        if (!ok) {
            m_failed = true;
            m_error = errno;
        }
        return ok;
    }
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(chunk));
    }
    m_ready.notify_one();
    return true;
}

bool Utf8ListingWriter::Finish()
{
    // A second call, such as the destructor's after an explicit Finish, only reports the result.
    if (!m_finished) {
        m_finished = true;
        if (m_thread.joinable()) {
            {
                std::lock_guard lock(m_mutex);
                // Set under the mutex: otherwise the helper could test its condition, miss the
                // notify and sleep on, and join would never return.
                m_ending = true;
            }
            m_ready.notify_one();
            m_thread.join();
        }
    }
    std::lock_guard lock(m_mutex);
    return !m_failed;
}

void Utf8ListingWriter::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_ready.wait(lock, [this] { return !m_queue.empty() || m_ending; });
        if (m_queue.empty()) return;  // ending, and everything written
        Chunk chunk = std::move(m_queue.front());
        m_queue.pop_front();
        // After a failure the remaining chunks are still taken but not written, so the queue
        // empties and Finish can end.
        const bool failed = m_failed;
        lock.unlock();
        bool ok = true;
        int error = 0;
        if (!failed) {
            // An exception leaving the thread's function would end the program; Write allocates
            // when its buffer must grow.
            try {
                ok = Write(chunk);
                // Copied before lock() or another call can change errno; it is used only when ok
                // is false.
                error = errno;
            } catch (const std::bad_alloc&) {
                ok = false;
                error = ENOMEM;
            }
        }
        lock.lock();
        // The first failure's error is the one kept.
        if (!ok && !m_failed) {
            m_failed = true;
            m_error = error;
        }
        m_spare.push_back(std::move(chunk));
        m_space.notify_one();
    }
}

// Converts the chunk's lines (CP932, CR LF) to UTF-8 with LF and writes them, a piece
// of about kPiece bytes at a time, so the converted text is never held whole.
bool Utf8ListingWriter::Write(const Chunk& chunk)
{
    char* p = m_utf8.get();
    size_t at = 0;
    for (const uint32_t length : chunk.lengths) {
        // At most 3 UTF-8 bytes for each CP932 byte, the line's end, and one more for
        // the converter's last four-byte store.
        const size_t need = 3 * size_t(length) + 2;
        if (size_t(p - m_utf8.get()) + need > m_utf8Size) {
            const size_t held = size_t(p - m_utf8.get());
            if (held > 0 && !m_out.Out(std::string_view(m_utf8.get(), held))) return false;
            if (need > m_utf8Size) {
                m_utf8Size = std::max(need, kPiece);
                m_utf8 = std::make_unique_for_overwrite<char[]>(m_utf8Size);
            }
            p = m_utf8.get();
        }
        p = PutCp932AsUtf8(std::string_view(chunk.bytes.data() + at, length), p);
        *p++ = '\n';
        at += length + 2;
    }
    const size_t size = size_t(p - m_utf8.get());
    return size == 0 || m_out.Out(std::string_view(m_utf8.get(), size));
}

}  // namespace korvanel::cli
