// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/line_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace korvanel::cli {
namespace {

// Beyond a pipe, writes take whatever whole lines there are: the buffer only gathers
// small pieces (a line of info, a file that prints nothing but a message).
constexpr size_t kFileBuffer = 64 * 1024;

bool IsPipe(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

const char* LastLineEnd(const char* data, size_t size)
{
    return size ? static_cast<const char*>(::memrchr(data, '\n', size)) : nullptr;
}

}  // namespace

LineWriter::LineWriter(int fd)
    : LineWriter([fd](const iovec* iov, int count) { return ::writev(fd, iov, count); }, IsPipe(fd))
{}

LineWriter::LineWriter(WriteFn write, bool pipe)
    : m_write(std::move(write)), m_pipe(pipe), m_capacity(pipe ? PIPE_BUF : kFileBuffer),
      m_buffer(std::make_unique_for_overwrite<char[]>(m_capacity))
{}

void LineWriter::BeginRecord()
{
    m_record = m_used;
}

bool LineWriter::Write(std::string_view text)
{
    char* const buffer = m_buffer.get();
    while (!m_failed && m_used + text.size() > m_capacity) {
        // The record begun in the buffer may still fit in one write: what comes before
        // it goes first, and it stays whole.
        if (m_record != kNoRecord && m_record > 0 && m_used - m_record + text.size() <= PIPE_BUF) {
            if (Send({buffer, m_record}, {})) Drop(m_record);
            continue;
        }
        // The last line end one write may take: within the buffer's room into a pipe,
        // anywhere in text elsewhere.
        const size_t window = m_pipe ? std::min(text.size(), m_capacity - m_used) : text.size();
        if (const char* end = LastLineEnd(text.data(), window)) {
            const size_t n = size_t(end - text.data()) + 1;
            if (Send({buffer, m_used}, text.substr(0, n))) Drop(m_used);
            text.remove_prefix(n);
            continue;
        }
        if (const char* end = LastLineEnd(buffer, m_used)) {
            const size_t n = size_t(end - buffer) + 1;
            if (Send({buffer, n}, {})) Drop(n);
            continue;
        }
        // A line longer than one write can keep whole: it goes in one write as far as
        // its end is here.
        const void* end = text.empty() ? nullptr : std::memchr(text.data(), '\n', text.size());
        const size_t n = end ? size_t(static_cast<const char*>(end) - text.data()) + 1 : text.size();
        if (Send({buffer, m_used}, text.substr(0, n))) Drop(m_used);
        text.remove_prefix(n);
    }
    if (m_failed) return false;
    if (!text.empty()) std::memcpy(buffer + m_used, text.data(), text.size());
    m_used += text.size();
    return true;
}

bool LineWriter::Flush()
{
    if (m_failed) return false;
    if (m_used && Send({m_buffer.get(), m_used}, {})) Drop(m_used);
    return !m_failed;
}

void LineWriter::Drop(size_t count)
{
    std::memmove(m_buffer.get(), m_buffer.get() + count, m_used - count);
    m_used -= count;
    m_record = m_record != kNoRecord && m_record >= count ? m_record - count : kNoRecord;
}

bool LineWriter::Send(std::string_view first, std::string_view second)
{
    iovec iov[2] = {{const_cast<char*>(first.data()), first.size()}, {const_cast<char*>(second.data()), second.size()}};
    iovec* at = first.empty() ? iov + 1 : iov;
    int count = int(iov + 2 - at);
    while (count > 0) {
        if (at->iov_len == 0) {
            ++at;
            --count;
            continue;
        }
        const ssize_t written = m_write(at, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            m_failed = true;
            m_error = written < 0 ? errno : EIO;
            return false;
        }
        for (size_t left = size_t(written); left > 0;) {
            const size_t step = std::min(left, at->iov_len);
            at->iov_base = static_cast<char*>(at->iov_base) + step;
            at->iov_len -= step;
            left -= step;
            if (at->iov_len == 0) {
                ++at;
                --count;
            }
        }
    }
    return true;
}

}  // namespace korvanel::cli
