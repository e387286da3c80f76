// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The buffer a thread reads its file's bytes into (check), kept for the thread's next
// file while it is no larger than a stated size: a batch of small files then makes no
// allocation per file. One buffer per thread; the reader sizes it to each file exactly,
// so nothing of a file before is ever seen. No toolkit here.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvanel::cli {

class ThreadBytes {
public:
    explicit ThreadBytes(size_t mostKept) : m_mostKept(mostKept) {}
    ThreadBytes(const ThreadBytes&) = delete;
    ThreadBytes& operator=(const ThreadBytes&) = delete;
    // A larger buffer goes with its file, however the file's work ended.
    ~ThreadBytes()
    {
        if (Buffer().capacity() > m_mostKept) std::vector<uint8_t>().swap(Buffer());
    }

    std::vector<uint8_t>& Bytes() { return Buffer(); }

private:
    static std::vector<uint8_t>& Buffer()
    {
        thread_local std::vector<uint8_t> buffer;
        return buffer;
    }

    size_t m_mostKept;
};

}  // namespace korvanel::cli
