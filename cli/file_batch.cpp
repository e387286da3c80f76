// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/file_batch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include "cli/command.h"
#include "cli/song_file.h"

namespace korvanel::cli {
namespace {

// Runs a job over several files and keeps their output in the order given. With one job, text goes
// straight to the standard streams; with more, workers gather each file's text in its own slot
// while the calling thread waits for the slots in turn and emits them. RunOne wraps either kind of
// output in a heading when asked and turns a lack of memory into a status for that file. The
// slots' status and done flags and the count of written files are shared under one mutex.
bool WriteAll(FILE* stream, std::string_view text)
{
    return text.empty() || std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

class DirectOutput final : public FileOutput {
public:
    bool Out(std::string_view text) override { return WriteAll(stdout, text); }
    void Err(std::string_view text) override
    {
        std::fflush(stdout);  // what came before the message is shown before it
        WriteAll(stderr, text);
    }
};

// Keeps one file's output in memory. Out("ab"), Err("x"), Out("c") leaves "abc" and a piece at
// offset 2, which Emit writes as ab, x, c.
class GatheredOutput final : public FileOutput {
public:
    bool Out(std::string_view text) override
    {
        out.append(text);
        return true;
    }
    void Err(std::string_view text) override
    {
        // Standard error's lines keep their place among the output's.
        pieces.push_back({out.size(), std::string(text)});
    }
    struct Piece {
        size_t at;
        std::string text;
    };
    std::string out;
    std::vector<Piece> pieces;
};

// Writes one gathered result; false when standard output failed.
bool Emit(const GatheredOutput& result)
{
    size_t done = 0;
    // A failure is remembered but does not stop the loop, so the error messages still appear when
    // standard output is broken.
    bool ok = true;
    for (const auto& piece : result.pieces) {
        ok = WriteAll(stdout, std::string_view(result.out).substr(done, piece.at - done)) && ok;
        done = piece.at;
        std::fflush(stdout);
        WriteAll(stderr, piece.text);
    }
    return WriteAll(stdout, std::string_view(result.out).substr(done)) && ok;
}

// The file's heading before its first output, an empty line after its last.
class HeadedOutput final : public FileOutput {
public:
    HeadedOutput(FileOutput& out, std::string heading) : m_out(out), m_heading(std::move(heading)) {}
    bool Out(std::string_view text) override
    {
        // The heading waits for the first text that is not empty, so a file that only reports
        // errors gets neither a heading nor the closing empty line.
        if (!m_started && !text.empty()) {
            m_started = true;
            if (!m_out.Out(m_heading)) return false;
        }
        return m_out.Out(text);
    }
    void Err(std::string_view text) override { m_out.Err(text); }
    bool Finish() { return !m_started || m_out.Out("\n"); }

private:
    FileOutput& m_out;
    std::string m_heading;
    bool m_started = false;
};

int RunOne(const std::string& path, bool headings, const FileJob& job, FileOutput& out, bool several)
{
    try {
        if (!headings) return job(path, out);
        HeadedOutput headed(out, "==> " + DisplayName(path) + " <==\n");
        int status = job(path, headed);
        if (!headed.Finish()) status = kExitUsage;
        return status;
    } catch (const std::bad_alloc&) {
        // With several files the exception must not leave: it would abandon the remaining files,
        // and escaping a worker thread would terminate the process.
        if (!several) throw;  // main() says it, as for every command
        out.Err(MessageName(path) + ": there is not enough memory for this song.\n");
        return kExitUsage;
    }
}

}  // namespace

bool ParseJobs(const ParsedArgs& args, const char* command, unsigned& jobs)
{
    jobs = 1;
    const std::string* text = args.Value("jobs");
    if (!text) return true;
    char* end = nullptr;
    const long value = std::strtol(text->c_str(), &end, 10);
    // Empty text needs its own test, because strtol then stops at the terminator just as it does
    // after a valid number. A number too large for long comes back as LONG_MAX and fails the range
    // check.
    if (text->empty() || *end != '\0' || value < 0 || value > 1024) {
        std::fprintf(stderr, "korvanel-cli %s: --jobs needs a whole number from 0 to 1024, not '%s'\n", command,
                     text->c_str());
        return false;
    }
    // hardware_concurrency may return 0 when the count is unknown, so at least one job is used.
    jobs = value == 0 ? std::max(1u, std::thread::hardware_concurrency()) : unsigned(value);
    return true;
}

int RunFiles(const std::vector<std::string>& paths, unsigned jobs, bool headings, const FileJob& job)
{
    headings = headings && paths.size() > 1;
    int worst = kExitOk;
    bool outputFailed = false;
    // No more workers than files: 8 jobs for 3 paths become 3. An empty list gives 0 and takes the
    // sequential branch, which then does nothing.
    jobs = unsigned(std::min<size_t>(std::max(1u, jobs), paths.size()));
    if (jobs <= 1) {
        DirectOutput out;
        for (const std::string& path : paths) worst = std::max(worst, RunOne(path, headings, job, out, paths.size() > 1));
    } else {
        struct Slot {
            GatheredOutput output;
            int status = kExitOk;
            bool done = false;
        };
        std::vector<Slot> slots(paths.size());
        std::mutex mutex;
        std::condition_variable finished, room;
        // fetch_add hands each index to exactly one worker, so a slot's output is filled without
        // holding the lock.
        std::atomic<size_t> next{0};
        // At most `window` files are done but not yet written: the gathered output stays
        // bounded by what a few files make, however many files there are. The file next
        // to be written never waits, so the workers always go on.
        const size_t window = size_t(jobs) * 4;
        // Guarded by the mutex. With 4 jobs the window is 16, so file 16 waits until file 0 has
        // been written.
        size_t written = 0;
        std::vector<std::thread> workers;
        for (unsigned w = 0; w < jobs; ++w) {
            workers.emplace_back([&] {
                for (size_t i; (i = next.fetch_add(1)) < paths.size();) {
                    {
                        std::unique_lock lock(mutex);
                        room.wait(lock, [&] { return i < written + window; });
                    }
                    const int status = RunOne(paths[i], headings, job, slots[i].output, true);
                    std::lock_guard lock(mutex);
                    // Status and done are set under the lock after the job has finished, so once
                    // the writer sees done, the slot's output is complete.
                    slots[i].status = status;
                    slots[i].done = true;
                    finished.notify_all();
                }
            });
        }
        for (size_t i = 0; i < slots.size(); ++i) {
            std::unique_lock lock(mutex);
            finished.wait(lock, [&] { return slots[i].done; });
            // Writing happens unlocked, so a slow reader of standard output does not keep workers
            // from storing results.
            lock.unlock();
            if (!Emit(slots[i].output)) outputFailed = true;
            worst = std::max(worst, slots[i].status);
            // Freed before the count rises, so a worker let in by the new count does not add to
            // memory still held here.
            slots[i].output = GatheredOutput();  // written: its memory goes
            lock.lock();
            ++written;
            room.notify_all();
        }
        // The workers refer to local variables of this block, so they must end before it does.
        for (std::thread& worker : workers) worker.join();
    }
    // The stream's error flag stays set, so this also catches an earlier failed write whose result
    // a job ignored.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || outputFailed) {
        std::perror("korvanel-cli: cannot write to standard output");
        worst = kExitUsage;
    }
    return worst;
}

}  // namespace korvanel::cli
