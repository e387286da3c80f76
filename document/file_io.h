#pragma once
// Whole-file reading and atomic writing, for the document and the listing log.
//
// Error policy: each function returns false and sets error to one sentence in plain
// words that names the file and the system's reason; nothing throws. A failed write
// leaves the previous file exactly as it was.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvanel {

// Reads the whole file at path into out (replacing its contents).
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out, std::string& error);

// Replaces the file at path with bytes, atomically: a temporary file in the same folder
// is written, flushed to disk and renamed over the target. An existing target keeps its
// permission bits; a new one gets the usual ones (0666 less the umask). A target the
// user may not write is not replaced (even by root, when no write bit is set at all).
// A symbolic link is followed: the file it points to is replaced.
bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

}  // namespace korvanel
