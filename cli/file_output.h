// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One file's output in a command over several files (file_batch.h), and the work done
// for each file.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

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

// The work for one file: its exit status, its output through out.
using FileJob = std::function<int(const std::string& path, FileOutput& out)>;

}  // namespace korvanel::cli
