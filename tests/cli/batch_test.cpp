// SPDX-License-Identifier: GPL-3.0-or-later
// The output machinery of korvanel-cli's commands over several files: where the line
// writer cuts its writes (a fake write keeps each one), and the ordered hand-off of
// --jobs with a small gathering bound, so that files pass it, wait for their turn and
// stream. Live threads: order and completeness only.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cerrno>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "cli/line_writer.h"
#include "cli/parallel_batch.h"

namespace korvanel::cli {
namespace {

struct Writes {
    std::vector<std::string> each;
    std::string All() const
    {
        std::string all;
        for (const std::string& w : each) all += w;
        return all;
    }
};

LineWriter::WriteFn Keep(Writes& writes, size_t mostAtOnce = size_t(-1))
{
    return [&writes, mostAtOnce](const iovec* iov, int count) -> ssize_t {
        std::string w;
        for (int i = 0; i < count && w.size() < mostAtOnce; ++i)
            w.append(static_cast<const char*>(iov[i].iov_base), std::min(iov[i].iov_len, mostAtOnce - w.size()));
        writes.each.push_back(w);
        return ssize_t(w.size());
    };
}

// Whether the bytes [begin, begin + size) of the output went in one write.
bool Within(const Writes& writes, size_t begin, size_t size)
{
    size_t at = 0;
    for (const std::string& w : writes.each) {
        if (begin < at + w.size()) return begin + size <= at + w.size();
        at += w.size();
    }
    return false;
}

std::string Line(size_t length, char fill)
{
    return std::string(length - 1, fill) + "\n";
}

// Records of lines of many lengths, as one file's output each, handed over in pieces
// that ignore the line ends.
std::vector<std::string> Records()
{
    std::vector<std::string> records;
    const size_t lengths[] = {1, 30, 500, 4095, 4096, 4097, 9000, 70, 2000, 100000, 3};
    for (size_t r = 0; r < 40; ++r) {
        std::string record;
        for (size_t l = 0; l <= r % 7; ++l) record += Line(lengths[(r * 3 + l) % std::size(lengths)], char('a' + l));
        records.push_back(record);
    }
    return records;
}

TEST(LineWriter, CutsOnlyAtLineEndsAndKeepsSmallRecordsWhole)
{
    const size_t pieces[] = {1, 7, 300, 4096, 70000};
    for (const bool pipe : {true, false}) {
        for (const size_t piece : pieces) {
            SCOPED_TRACE(std::string(pipe ? "pipe" : "file") + ", pieces of " + std::to_string(piece));
            Writes writes;
            LineWriter out(Keep(writes), pipe);
            std::string expected;
            for (const std::string& record : Records()) {
                out.BeginRecord();
                for (size_t at = 0; at < record.size(); at += piece)
                    ASSERT_TRUE(out.Write(std::string_view(record).substr(at, piece)));
                expected += record;
            }
            ASSERT_TRUE(out.Flush());
            ASSERT_EQ(writes.All(), expected);
            // Into a pipe, more than PIPE_BUF at once only for one long line (the end of
            // a line is the write's last byte, if it has one).
            for (const std::string& w : writes.each) {
                if (pipe && w.size() > PIPE_BUF) {
                    EXPECT_TRUE(w.find('\n') == std::string::npos || w.find('\n') == w.size() - 1);
                }
            }
            // Every line, and every record, that fits in PIPE_BUF is inside one write.
            for (size_t begin = 0, end; begin < expected.size(); begin = end) {
                end = expected.find('\n', begin) + 1;
                if (end - begin <= PIPE_BUF) {
                    EXPECT_TRUE(Within(writes, begin, end - begin)) << "line at " << begin;
                }
            }
            size_t begin = 0;
            for (const std::string& record : Records()) {
                if (record.size() <= PIPE_BUF) {
                    EXPECT_TRUE(Within(writes, begin, record.size())) << "record at " << begin;
                }
                begin += record.size();
            }
        }
    }
}

TEST(LineWriter, ShortWritesAreCarriedOnAndAFailureKeepsItsReason)
{
    Writes writes;
    LineWriter slow(Keep(writes, 5), true);
    const std::string text = Line(3000, 'x') + Line(3000, 'y');
    ASSERT_TRUE(slow.Write(text));
    ASSERT_TRUE(slow.Flush());
    EXPECT_EQ(writes.All(), text);

    int calls = 0;
    LineWriter full(
        [&calls](const iovec*, int) -> ssize_t {
            ++calls;
            errno = ENOSPC;
            return -1;
        },
        false);
    EXPECT_TRUE(full.Write("held\n"));
    EXPECT_FALSE(full.Flush());
    EXPECT_EQ(full.Error(), ENOSPC);
    EXPECT_FALSE(full.Write(std::string(100000, 'z') + "\n"));
    EXPECT_FALSE(full.Flush());
    EXPECT_EQ(calls, 1) << "nothing more is tried after a failed write";
}

// Each file writes lines in pieces, with messages on standard error between them; some
// pass the bound many times over, some gather blocks of a megabyte that go back to their
// thread and are used again. The output and the messages come as one thread at a time
// gives them, whatever the threads.
TEST(ParallelBatch, OutputsComeInOrderWithTheirMessagesWhateverTheirSize)
{
    const struct {
        size_t files;
        size_t bound;
        size_t linesPerStep;  // a file writes up to 8 steps of lines of 50 bytes
    } cases[] = {{60, 1000, 40}, {24, size_t(3) << 20, 9000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound);
        auto file = [&c](size_t i, FileOutput& out) {
            const size_t lines = (i % 5) * (i % 3) * c.linesPerStep;
            for (size_t l = 0; l < lines; ++l) {
                if (l == lines / 2 && i % 2) out.Err("file " + std::to_string(i) + ": half way\n");
                if (!out.Out(std::to_string(i) + ":" + std::string(45, char('a' + l % 26)) + "\n")) return 2;
            }
            if (i % 7 == 0) out.Err("file " + std::to_string(i) + ": done\n");
            return int(i % 4 == 3);
        };
        // One job at a time, as the reference.
        Writes reference;
        {
            LineWriter out(Keep(reference), false);
            struct Direct final : FileOutput {
                LineWriter& out;
                Writes& log;
                Direct(LineWriter& o, Writes& l) : out(o), log(l) {}
                bool Out(std::string_view text) override { return out.Write(text); }
                void Err(std::string_view text) override
                {
                    out.Flush();
                    log.each.push_back("ERR " + std::string(text));
                }
            } direct(out, reference);
            for (size_t i = 0; i < c.files; ++i) file(i, direct);
            out.Flush();
        }
        auto joined = [](const Writes& w) {
            std::string all;
            for (const std::string& each : w.each) all += each.rfind("ERR ", 0) == 0 ? "<" + each + ">" : each;
            return all;
        };
        for (const unsigned threads : {2u, 4u, 16u}) {
            SCOPED_TRACE(threads);
            Writes writes;
            std::mutex errMutex;  // only to be safe if the batch ever wrote from two threads at once
            LineWriter out(Keep(writes), false);
            const BatchStreams streams{out, [&](std::string_view text) {
                                           std::lock_guard lock(errMutex);
                                           writes.each.push_back("ERR " + std::string(text));
                                       }};
            const auto worst = RunInOrder(c.files, threads, streams, file, c.bound);
            ASSERT_TRUE(worst.has_value());
            EXPECT_EQ(*worst, 1);
            ASSERT_TRUE(out.Flush());
            // The same bytes, messages in the same places (writes may be cut elsewhere).
            EXPECT_TRUE(joined(writes) == joined(reference));
        }
    }
}

// The bytes a file's work holds (its input) count in the bound: a file that holds the
// bound already gathers nothing, so its output goes out only once the file before it is
// written, whatever the two threads' timing.
TEST(ParallelBatch, AFilesOwnBytesCountInTheBound)
{
    constexpr size_t kBound = 1000;
    std::atomic<bool> secondStarted{false}, firstDone{false}, outBeforeFirst{false};
    auto file = [&](size_t i, FileOutput& out) {
        if (i == 0) {
            while (!secondStarted.load()) std::this_thread::yield();
            // Time for a faulty second file to gather and return; the order is what counts.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!out.Out("first\n")) return 2;
            firstDone.store(true);
            return 0;
        }
        out.Holding(kBound);
        secondStarted.store(true);
        const bool written = out.Out("second\n");
        if (!firstDone.load()) outBeforeFirst.store(true);
        return written ? 0 : 2;
    };
    Writes writes;
    LineWriter out(Keep(writes), false);
    const BatchStreams streams{out, [](std::string_view) {}};
    const auto worst = RunInOrder(2, 2, streams, file, kBound);
    ASSERT_TRUE(worst.has_value());
    EXPECT_EQ(*worst, 0);
    ASSERT_TRUE(out.Flush());
    EXPECT_FALSE(outBeforeFirst.load()) << "the second file gathered past the bound";
    std::string all;
    for (const std::string& each : writes.each) all += each;
    EXPECT_EQ(all, "first\nsecond\n");
}

}  // namespace
}  // namespace korvanel::cli
