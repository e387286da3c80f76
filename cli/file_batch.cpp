// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/file_batch.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <thread>

#include "cli/command.h"
#include "cli/line_writer.h"
#include "cli/parallel_batch.h"
#include "cli/song_file.h"

namespace korvanel::cli {
namespace {

// Standard error is unbuffered: a message goes in one write, as far as the kernel takes it.
void WriteErr(std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text.remove_prefix(size_t(written));
    }
}

class DirectOutput final : public FileOutput {
public:
    explicit DirectOutput(LineWriter& out) : m_out(out) {}
    bool Out(std::string_view text) override { return m_out.Write(text); }
    void Err(std::string_view text) override
    {
        m_out.Flush();  // what came before the message is shown before it
        WriteErr(text);
    }

private:
    LineWriter& m_out;
};

// The file's heading before its first output, an empty line after its last.
class HeadedOutput final : public FileOutput {
public:
    HeadedOutput(FileOutput& out, std::string heading) : m_out(out), m_heading(std::move(heading)) {}
    bool Out(std::string_view text) override
    {
        if (!m_started && !text.empty()) {
            m_started = true;
            if (!m_out.Out(m_heading)) return false;
        }
        return m_out.Out(text);
    }
    void Err(std::string_view text) override { m_out.Err(text); }
    void Holding(size_t bytes) override { m_out.Holding(bytes); }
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
        // The name as messages show it: a line feed or an escape sequence in it would
        // break the heading's line or reach the terminal.
        HeadedOutput headed(out, "==> " + MessageName(path) + " <==\n");
        int status = job(path, headed);
        if (!headed.Finish()) status = kExitUsage;
        return status;
    } catch (const std::bad_alloc&) {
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

bool ParseFiles(const ParsedArgs& args, const char* command, unsigned& jobs)
{
    if (!ParseJobs(args, command, jobs) || args.operands.empty()) return false;
    if (std::count(args.operands.begin(), args.operands.end(), "-") > 1) {
        std::fprintf(stderr, "korvanel-cli %s: standard input (\"-\") can be read only once\n", command);
        return false;
    }
    return true;
}

unsigned ThreadsPerFile(unsigned jobs, size_t count)
{
    const size_t atOnce = std::min<size_t>(std::max(1u, jobs), count);
    if (atOnce <= 1) return 0;
    // Rounded down: a file's readers on top of the files' own threads cost more in
    // switching than they save (60 files of 10 MB, list -j8 on 15 processors).
    return unsigned(std::max<size_t>(1, std::max(1u, std::thread::hardware_concurrency()) / atOnce));
}

int RunFiles(const std::vector<std::string>& paths, unsigned jobs, bool headings, const FileJob& job)
{
    headings = headings && paths.size() > 1;
    const bool several = paths.size() > 1;
    LineWriter out(STDOUT_FILENO);
    jobs = unsigned(std::min<size_t>(std::max(1u, jobs), paths.size()));
    std::optional<int> worst;
    if (jobs > 1) {
        worst = RunInOrder(paths.size(), jobs, {out, WriteErr},
                           [&](size_t i, FileOutput& file) { return RunOne(paths[i], headings, job, file, true); });
    }
    if (!worst) {  // one at a time, or no thread could be started
        worst = kExitOk;
        DirectOutput direct(out);
        try {
            for (const std::string& path : paths) {
                out.BeginRecord();
                worst = std::max(*worst, RunOne(path, headings, job, direct, several));
            }
        } catch (const std::bad_alloc&) {
            out.Flush();  // what was made goes out before main() says what happened
            throw;
        }
    }
    if (!out.Flush()) {
        const std::string message =
            std::string("korvanel-cli: cannot write to standard output: ") + std::strerror(out.Error()) + "\n";
        WriteErr(message);
        worst = kExitUsage;
    }
    return *worst;
}

}  // namespace korvanel::cli
