// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading and writing the profile's file, with the system's reason for a failure so
// that the user can be told in plain words. POSIX, no toolkit.
#include <cstddef>
#include <string>
#include <string_view>

namespace korvanel {

// Nobody's settings come near this; a larger file (or /dev/zero behind the name) is not
// read.
constexpr size_t kMaxProfileBytes = 1 << 20;

struct ProfileFileError {
    int error = 0;     // errno; 0: no failure
    std::string path;  // what the failing call was given (the file, a temporary, a folder)
};

enum class ProfileReadStatus { kRead, kMissing, kUnreadable };

struct ProfileRead {
    ProfileReadStatus status = ProfileReadStatus::kMissing;
    std::string bytes;
    ProfileFileError failure;  // kUnreadable: why (EFBIG: too large; EINVAL: not a regular file)
};

// Reads the profile at path. Missing (the name or a folder on the way does not exist,
// or a folder stands where the file should be) is not a failure: the program starts
// with its defaults and writes the file later. Never blocks on a FIFO or a device.
ProfileRead ReadProfileFile(const std::string& path);

// Replaces the file at path with bytes: the folder (and its parents) made when
// missing, an unnamed file in it (a named temporary where the file system has none)
// written, flushed, named and renamed over the target, so a failure or a kill leaves the
// old file as it was and nothing beside it. A symbolic link is followed. Returns the
// failure, if any.
ProfileFileError WriteProfileFile(const std::string& path, std::string_view bytes);

// The reason of errno error in plain Japanese words.
std::string ProfileErrorReason(int error);

// What the user is told, once, when the settings could not be stored in path.
std::string ProfileWriteFailedText(const std::string& path, const ProfileFileError& failure);
// ... and when the existing file could not be read (it is then never written over).
std::string ProfileReadFailedText(const std::string& path, const ProfileFileError& failure);

}  // namespace korvanel
