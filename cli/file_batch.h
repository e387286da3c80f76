// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Commands that take several files (check, list, info, csv): each file's result under
// its name, --jobs N of them at a time, written in the order the files were given, and
// the worst exit status of them all.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"

namespace korvanel::cli {

// Where one file's output goes: straight to standard output and error when files run
// one at a time or when its turn has come, else gathered until then (parallel_batch.h).
class FileOutput {
public:
    virtual ~FileOutput() = default;
    virtual bool Out(std::string_view text) = 0;  // standard output; false when it fails
    virtual void Err(std::string_view text) = 0;  // standard error: whole lines
    // The file's work holds this many bytes besides its output (the file's own bytes) until
    // it ends: the batch counts them in its bound on what a thread holds.
    virtual void Holding(size_t bytes) { (void)bytes; }
};

// The option every such command has.
inline const OptionSpec kJobsOption = {"jobs", "N", "work on N files at a time (0: one per processor; default 1)", 'j'};

// Reads --jobs into jobs (1 when absent); false with a message on standard error for
// a value that is not a whole number from 0 to 1024.
bool ParseJobs(const ParsedArgs& args, const char* command, unsigned& jobs);

// ParseJobs, and at least one FILE, standard input ("-") among them once at most; false
// (with a message on standard error for what is not a missing FILE) for a usage error.
bool ParseFiles(const ParsedArgs& args, const char* command, unsigned& jobs);

// The threads one file's work may run on when jobs of count files run at once: the
// processors shared out among the files run at a time (0, as many as help, for one).
unsigned ThreadsPerFile(unsigned jobs, size_t count);

using FileJob = std::function<int(const std::string& path, FileOutput& out)>;

// Runs job for each path; with headings and more than one path, each file's standard
// output is preceded by "==> NAME <==" (the name escaped as in messages) and followed by
// an empty line. Standard output goes through a LineWriter (line_writer.h): lines, and
// files' outputs that fit in PIPE_BUF, are never split between writes. Returns the worst
// exit status (2 over 1 over 0); 2 also when standard output could not be written.
int RunFiles(const std::vector<std::string>& paths, unsigned jobs, bool headings, const FileJob& job);

}  // namespace korvanel::cli
