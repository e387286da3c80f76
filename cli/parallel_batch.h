// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The threads of --jobs N (file_batch.h): the files are handed out in order by one atomic
// counter, and their outputs written in that order with no lock (a flag per file, and a
// token for the writer taken by whichever worker ends a file). The file whose output is due streams straight to standard
// output; the others gather theirs until it is their turn, and a thread whose gathered
// output (of all its files not yet written) would pass the bound waits for its file's
// turn and then streams, so the memory held is bounded in bytes (about threads x bound),
// whatever the files and however many there are. Standard error's lines keep their place
// among the output's. The worker that ends a file writes what is then due and done; the
// calling thread only waits for the workers. No toolkit here.
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "cli/file_output.h"
#include "cli/line_writer.h"

namespace korvanel::cli {

inline constexpr size_t kGatherBound = size_t(128) << 20;

struct BatchStreams {
    LineWriter& out;
    std::function<void(std::string_view)> err;  // whole lines; out is flushed before
};

// Runs run(i, output) for every i below count on up to threads threads of their own and
// returns the worst status run gave; nothing when not even one thread could be started
// (then no file was run). A thread that cannot be started leaves the files to the others.
std::optional<int> RunInOrder(size_t count, unsigned threads, const BatchStreams& streams,
                              const std::function<int(size_t index, FileOutput& out)>& run,
                              size_t bound = kGatherBound);

}  // namespace korvanel::cli
