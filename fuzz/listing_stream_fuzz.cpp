// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target for the listing made as a file's bytes are read: for any bytes, its lines
// and its outcome are those of the song the reader loads from them, listed.
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/fuzz_support.h"
#include "sarbelin/listing.h"
#include "sarbelin/listing_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    CSong song;
    const korvanel::LoadOutcome loaded = korvanel::ReadSong(bytes, song);
    if (!loaded.headerAccepted) song = CSong{};
    std::string expected;
    korvanel::StreamListing("a.mid", song, [&](const korvanel::Listing& chunk) {
        const auto part = chunk.LogBytes();
        expected.append(reinterpret_cast<const char*>(part.data()), part.size());
        return true;
    });
    std::string streamed;
    korvanel::LoadOutcome told;
    const bool whole = korvanel::StreamListingOfBytes(
        "a.mid", bytes,
        [&](const korvanel::Listing& chunk) {
            const auto part = chunk.LogBytes();
            streamed.append(reinterpret_cast<const char*>(part.data()), part.size());
            return true;
        },
        [&](const korvanel::LoadOutcome& outcome) { told = outcome; });
    korvanel::fuzz::Require(whole, "listing_stream_fuzz", "the stream stopped by itself");
    korvanel::fuzz::Require(told.code == loaded.code && told.headerAccepted == loaded.headerAccepted,
                            "listing_stream_fuzz", "the outcome is not the load's");
    korvanel::fuzz::Require(streamed == expected, "listing_stream_fuzz", "the lines are not the loaded song's");
    return 0;
}
