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

#include "cli/file_output.h"
#include "cli/options.h"

namespace korvanel::cli {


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


// Runs job for each path; with headings and more than one path, each file's standard
// output is preceded by "==> NAME <==" (the name escaped as in messages) and followed by
// an empty line. Standard output goes through a LineWriter (line_writer.h): lines, and
// files' outputs that fit in PIPE_BUF, are never split between writes. Returns the worst
// exit status (2 over 1 over 0); 2 also when standard output could not be written.
int RunFiles(const std::vector<std::string>& paths, unsigned jobs, bool headings, const FileJob& job);

}  // namespace korvanel::cli
