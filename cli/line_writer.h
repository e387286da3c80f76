// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Standard output of the commands that take several files: a buffer of our own over
// write(2), cut only where a line ends, so that runs writing into one pipe (xargs -P) never
// mix inside a line. A line of at most PIPE_BUF bytes leaves in one write; into a pipe, a
// FIFO or a socket no write is longer than PIPE_BUF (the most the kernel keeps whole)
// unless one line is; a record (one file's output, begun with BeginRecord) that fits in
// PIPE_BUF never goes in two writes. One thread at a time uses it: the batch hands it
// from thread to thread (parallel_batch.cpp). No toolkit here.
#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace korvanel::cli {

class LineWriter {
public:
    // Writes what iov holds as writev(2) does: the bytes taken, or -1 with errno set.
    using WriteFn = std::function<ssize_t(const iovec* iov, int count)>;

    // Writes to fd; fstat tells whether it is a pipe.
    explicit LineWriter(int fd);
    LineWriter(WriteFn write, bool pipe);
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // Takes text (any piece of the output, not only whole lines); false once a write
    // has failed, after which nothing more is written.
    bool Write(std::string_view text);
    // What comes next is a new record.
    void BeginRecord();
    // Writes everything held (before a message on standard error, and at the end).
    bool Flush();
    // The errno of the write that failed; 0 while none has.
    int Error() const { return m_error; }

private:
    static constexpr size_t kNoRecord = size_t(-1);
    bool Send(std::string_view first, std::string_view second);
    void Drop(size_t count);  // the first count bytes held are written

    WriteFn m_write;
    bool m_pipe;
    size_t m_capacity;
    std::unique_ptr<char[]> m_buffer;
    size_t m_used = 0;
    size_t m_record = kNoRecord;  // where the record being written starts in the buffer
    bool m_failed = false;
    int m_error = 0;
};

}  // namespace korvanel::cli
