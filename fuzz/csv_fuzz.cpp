// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target for korvanel-cli csv (the midicsv records of a file's bytes):
//  - the text is whole lines, each "TRACK, TIME, Record_name[, fields]" with only
//    printable bytes (a string's other bytes are escaped), beginning with the Header
//    record; a file walked whole ends with End_of_file; a line may begin with the
//    "TRACK, TIME, " of an event that crossed its track's end, as midicsv leaves it;
//  - within a track the times never go back; a track ends at End_track, or (with no
//    end-of-track event, as midicsv writes it) at the next Start_track or End_of_file;
//  - a sink that stops gets no more text, and the outcome says it stopped.
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "summary/smf_csv.h"

namespace {

// Runs arbitrary bytes through WriteSmfCsv and checks the text and outcome that come back. The
// first run collects all pieces into one string, whose lines CheckLines then walks while tracking
// the open track and its last time. A second run, made only if the first produced text, refuses
// the first piece to test stopping.
constexpr const char* kTarget = "csv_fuzz";

void Require(bool condition, const char* what)
{
    korvanel::fuzz::Require(condition, kTarget, what);
}

// An empty field is refused, so a missing number does not pass as one.
bool Digits(std::string_view s)
{
    if (s.empty()) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

void CheckLines(const std::string& text, bool whole)
{
    // A walk stopped by an error right after an abandoned record ends with its
    // "TRACK, TIME, ".
    std::string_view rest = text;
    if (!whole && !rest.empty() && rest.back() != '\n') {
        const size_t last = rest.rfind('\n') == std::string_view::npos ? 0 : rest.rfind('\n') + 1;
        const std::string_view partial = rest.substr(last);
        const size_t c1 = partial.find(", ");
        Require(c1 != std::string_view::npos && partial.size() > c1 + 4 && partial.substr(partial.size() - 2) == ", " &&
                    Digits(partial.substr(0, c1)) && Digits(partial.substr(c1 + 2, partial.size() - c1 - 4)),
                "the text does not end with a whole line");
        rest = rest.substr(0, last);
    }
    Require(rest.empty() || rest.back() == '\n', "the text does not end with a whole line");
    size_t start = 0;
    bool first = true, inTrack = false;
    std::string_view track;
    unsigned long long lastTime = 0;
    std::string_view lastRecord;
    while (start < rest.size()) {
        const size_t end = rest.find('\n', start);
        const std::string_view full(rest.data() + start, end - start);
        start = end + 1;
        for (const char c : full)
            Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "a control byte in a record");
        std::string_view line = full;
        size_t c1 = 0, c2 = 0;
        for (;;) {
            c1 = line.find(", ");
            c2 = c1 == std::string_view::npos ? c1 : line.find(", ", c1 + 2);
            Require(c2 != std::string_view::npos, "a record without track and time");
            // An abandoned record's "TRACK, TIME, " before the next record.
            const size_t c3 = line.find(", ", c2 + 2);
            if (c3 == std::string_view::npos || !Digits(line.substr(c2 + 2, c3 - c2 - 2))) break;
            Require(Digits(line.substr(0, c1)) && Digits(line.substr(c1 + 2, c2 - c1 - 2)),
                    "track or time is no number");
            line = line.substr(c2 + 2);
        }
        const std::string_view trackField = line.substr(0, c1);
        const std::string_view timeField = line.substr(c1 + 2, c2 - c1 - 2);
        Require(Digits(trackField) && Digits(timeField), "track or time is no number");
        const size_t c3 = line.find(", ", c2 + 2);
        const std::string_view record =
            line.substr(c2 + 2, c3 == std::string_view::npos ? std::string_view::npos : c3 - c2 - 2);
        Require(!record.empty(), "a record without a name");
        for (const char c : record)
            Require((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_', "a record name of other characters");
        if (first) Require(record == "Header", "the first record is not the Header");
        first = false;
        lastRecord = record;
        unsigned long long time = 0;
        std::from_chars(timeField.data(), timeField.data() + timeField.size(), time);
        if (record == "Start_track") {
            inTrack = true;
            track = trackField;
            lastTime = 0;
        } else if (inTrack && record != "End_of_file") {
            Require(trackField == track, "a record of another track inside a track");
            Require(time >= lastTime, "time goes back within a track");
            lastTime = time;
            if (record == "End_track") inTrack = false;
        }
    }
    if (whole) Require(lastRecord == "End_of_file", "a file walked whole does not end with End_of_file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    std::string text;
    size_t pieces = 0;
    const korvanel::CsvOutcome outcome = korvanel::WriteSmfCsv(bytes, [&](std::string_view piece) {
        // The limit is 1048576 bytes for one piece, not for the whole text.
        Require(piece.size() <= (1u << 20), "a piece far larger than promised");
        text.append(piece);
        ++pieces;
        return true;
    });
    Require(!outcome.sinkStopped, "stopped although the sink never asked");
    // A load error is an accepted result for arbitrary input, provided its code lies in the known
    // range.
    if (outcome.code != korvanel::kLoadHeaderOk)
        Require(outcome.code >= korvanel::kLoadBadHeaderMark && outcome.code <= korvanel::kLoadUnexpectedEnd,
                "an unknown load code");
    CheckLines(text, outcome.code == korvanel::kLoadHeaderOk);

    // Without any text the sink is never called and so cannot stop anything.
    if (pieces > 0) {
        size_t calls = 0;
        const korvanel::CsvOutcome stopped = korvanel::WriteSmfCsv(bytes, [&](std::string_view) {
            ++calls;
            return false;
        });
        // Exactly one call shows that the first refusal was obeyed; a second call would mean text
        // was still being sent.
        Require(stopped.sinkStopped && calls == 1, "text after the sink stopped");
    }
    return 0;
}
