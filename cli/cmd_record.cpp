// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli record OUT [--through] [--click ...] [--seconds S] [--in N] [--out N]:
// records the input device into a one-track song, as the program's record command does,
// and saves it to OUT. Ctrl-C, SIGTERM, SIGHUP, SIGQUIT or the end of --seconds stops and
// saves. With --click the metronome plays on the output (a bar of count-in first) and the
// take is stored in its bars.
//
// Threads: the input callback queues blocks and, with through on, passes each message on
// (record_queue.h); storing and saving run on the main thread.
// Errors: usage errors, an OUT that cannot be written (checked as the save would) and a
// missing or unopenable input device exit 2 before anything is recorded; a failed close
// is reported and the song is saved all the same; a save that still fails leaves any
// previous OUT as it was, saves the take under a new name beside OUT or in the data
// folder (save_elsewhere.h), says where, and exits 2.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/init.h>

#include "cli/command.h"
#include "cli/device_option.h"
#include "cli/help_text.h"
#include "cli/rhythm_options.h"
#include "cli/song_file.h"
#include "cli/soundfont_option.h"
#include "cli/record_queue.h"
#include "document/file_io.h"
#include "document/report.h"
#include "document/save_elsewhere.h"
#include "document/shown_name.h"
#include "document/smf.h"
#include "interfaces/quilmo.h"
#include "platform/midi.h"
#include "platform/profile.h"
#include "record/recorder.h"

namespace korvanel::cli {
namespace {

constexpr const char* kUsage =
    "record OUT [--through] [--click [--pattern N] [--tempo T] [--ch1 C] [--ch2 C] [--pitch1 P] [--pitch2 P]] "
    "[--seconds S] [--in DEVICE] [--out DEVICE] [--soundfont FILE]";
constexpr double kMaxSeconds = 2'000'000;  // time stamps are 32-bit milliseconds

struct RecordOptions {
    std::string out;
    bool through = false;
    double seconds = 0;     // 0: until Ctrl-C
    std::string in;         // empty: the input of the MIDI settings
    std::string outDevice;  // empty: the output of the MIDI settings
    bool click = false;
    RhythmParams clickParams;  // the metronome's, as `rhythm` takes them
};

// The metronome's options of the record command, checked as `rhythm` checks them.
bool ParseClickOptions(const ParsedArgs& args, RecordOptions& options, std::string& error)
{
    options.click = args.Has("click");
    ParsedArgs rhythm;
    for (const auto& [name, value] : args.options)
        for (const OptionSpec& option : RhythmSongOptionTable())
            if (name == option.name) rhythm.options.emplace_back(name, value);
    if (!options.click) {
        if (rhythm.options.empty()) return true;
        error = "--" + rhythm.options.front().first + " sets the click: give --click too";
        return false;
    }
    RhythmOptions parsed;
    if (!ParseRhythmOptions(rhythm, parsed, error)) return false;
    options.clickParams = parsed.params;
    return true;
}

std::atomic<bool> g_stop{false};

void OnSignal(int)
{
    g_stop.store(true);
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The four caught for the take (a signal ignored by whoever started the recorder, as
// nohup ignores HUP, stays ignored), and what each did before, put back at the end.
class StopSignals {
public:
    StopSignals()
    {
        for (size_t i = 0; i < std::size(kStopSignals); ++i) {
            m_previous[i] = std::signal(kStopSignals[i], OnSignal);
            if (m_previous[i] == SIG_IGN) std::signal(kStopSignals[i], SIG_IGN);
        }
    }
    ~StopSignals()
    {
        for (size_t i = 0; i < std::size(kStopSignals); ++i)
            if (m_previous[i] != SIG_ERR) std::signal(kStopSignals[i], m_previous[i]);
        std::signal(SIGPIPE, SIG_DFL);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    std::array<void (*)(int), std::size(kStopSignals)> m_previous{};
};

int Save(const RecordOptions& options, Recorder& recorder, const std::string& lost, uint64_t dropped);

bool ParseSeconds(const std::string& text, double& value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end && *end == '\0' && std::isfinite(value) && value > 0 && value <= kMaxSeconds;
}

bool ParseOptions(const ParsedArgs& args, RecordOptions& options, std::string& error)
{
    options.through = args.Has("through");
    if (!ParseClickOptions(args, options, error)) return false;
    if (const std::string* value = args.Value("seconds"); value && !ParseSeconds(*value, options.seconds)) {
        error = "--seconds needs a number of seconds above 0";
        return false;
    }
    // Devices are looked up once the MIDI system is asked (ChooseInput, Record).
    if (const std::string* value = args.Value("in")) options.in = *value;
    if (const std::string* value = args.Value("out")) options.outDevice = *value;
    if (args.operands.size() > 1) {
        error = "only one output file can be given";
        return false;
    }
    if (args.operands.empty() || args.operands[0].empty()) {
        error = "the output file is missing";
        return false;
    }
    options.out = args.operands[0];
    if (options.out == "-" && ::isatty(STDOUT_FILENO)) {  // found now, not after the take
        error = "standard output is a terminal: redirect it to a file or a pipe";
        return false;
    }
    return true;
}

// The input device of the MIDI settings (by name when one is stored; a stored device
// that is not there is refused rather than replaced).
bool ChooseStoredInput(uint32_t& device)
{
    std::string missing;
    const int chosen = ChosenInput(missing);
    if (chosen < 0) {
        std::fprintf(stderr,
                     "korvanel-cli record: the MIDI input \"%s\" chosen in the MIDI settings is not there "
                     "(unplugged, or its program has ended); give another with --in.\n",
                     missing.c_str());
        return false;
    }
    device = uint32_t(chosen);
    return true;
}

// Stops and closes the input; reports a failed close as the program does.
void CloseInput(HMIDIIN input)
{
    midiInStop(input);
    midiInReset(input);
    const MMRESULT result = midiInClose(input);
    if (result == MMSYSERR_INVALHANDLE) ShowError("midiOutClose:指定されたﾃﾞﾊﾞｲｽﾊﾝﾄﾞﾙが無効.");
    if (result == MIDIERR_STILLPLAYING) ShowError("midiOutClose:バッファがまだキューに残っている.");
}

void Store(Recorder& recorder, const std::vector<ReceivedBlock>& blocks)
{
    for (const ReceivedBlock& block : blocks) recorder.Receive(block.time, block.message);
}

int Record(const ParsedArgs& args)
{
    RecordOptions options;
    std::string error;
    if (!ParseOptions(args, options, error)) {
        std::fprintf(stderr, "korvanel-cli record: %s\n", error.c_str());
        return UsageError(kUsage);
    }
    // The take exists nowhere else: a file that cannot be written is found out before
    // anything is recorded.
    if (options.out != "-" && !CheckWritable(options.out, error)) {
        std::fprintf(stderr, "korvanel-cli record: %s Nothing was recorded.\n", error.c_str());
        return kExitUsage;
    }
    wxInitializer base;  // wxBase only: the profile names the devices; no GUI toolkit
    if (!base.IsOk()) {
        std::fprintf(stderr, "korvanel-cli record: cannot initialise the event system\n");
        return kExitUsage;
    }

    // Devices given by name are looked up first: an unknown or ambiguous one is a usage
    // error that lists the candidates.
    int outDevice = -1;
    std::string outDeviceName;
    if (!options.outDevice.empty()) {
        outDevice = ResolveDeviceOption("out", options.outDevice, true, error, &outDeviceName);
        if (outDevice < 0) {
            std::fprintf(stderr, "korvanel-cli record: %s\n", error.c_str());
            return UsageError(kUsage);
        }
    }
    uint32_t device = 0;
    if (!options.in.empty()) {
        const int found = ResolveDeviceOption("in", options.in, false, error);
        if (found < 0) {
            std::fprintf(stderr, "korvanel-cli record: %s\n", error.c_str());
            return UsageError(kUsage);
        }
        device = uint32_t(found);
    } else {
        if (midiInGetNumDevs() == 0) {
            std::fprintf(stderr, "korvanel-cli record: MIDI入力デバイスがありません. (no MIDI input device)\n");
            const std::string detail = midiLastErrorDetail();
            if (!detail.empty()) std::fprintf(stderr, "korvanel-cli record: %s\n", detail.c_str());
            return kExitUsage;
        }
        if (!ChooseStoredInput(device)) return kExitUsage;
    }

    if (options.through || options.click) {
        if (!ApplySoundFont(args, "record")) return kExitUsage;
        UseChosenOutput();
        if (outDevice >= 0) UseOutputOption(outDevice, outDeviceName);
    }
    if (options.through && !options.click && MIDIOutDirectOpen(nullptr, 0) != 0)
        std::fprintf(stderr, "korvanel-cli record: the through output cannot be opened (%s); recording goes on.\n",
                     QuilmoLastError());
    RecordQueue queue(options.through);
    HMIDIIN input = nullptr;
    const MMRESULT opened =
        midiInOpen(&input, device, &RecordQueue::Callback, reinterpret_cast<uintptr_t>(&queue), CALLBACK_FUNCTION);
    if (opened != MMSYSERR_NOERROR) {
        std::string text;
        midiGetErrorText(opened, text);
        const std::string detail = midiLastErrorDetail();
        std::fprintf(stderr, "korvanel-cli record: midiInOpen ()エラー: %s%s%s\n", text.c_str(),
                     detail.empty() ? "" : " ", detail.c_str());
        return kExitUsage;
    }

    // The click plays on the output, which the through shares; a take to it is in bars.
    QuilmoClickStart click;
    if (options.click && MIDIOutDirectClickStart(options.clickParams, &click) != 0) {
        std::fprintf(stderr, "korvanel-cli record: the click cannot be played: the output cannot be opened (%s).\n",
                     QuilmoLastError());
        midiInClose(input);
        return kExitUsage;
    }
    Recorder recorder;
    // Ctrl-C, a kill, a closed terminal or ssh session (HUP) and Ctrl-\ (QUIT) all stop
    // and save; they stay caught until the save is done, so a second one cannot cut it.
    const StopSignals stopSignals;
    midiInReset(input);
    if (options.click) {
        const TakeBars bars = MakeTakeBars(click.firstBeatUs, click.beatUs, click.beatsPerBar, MIDIOutDirectClockUs());
        midiInStart(input);
        recorder.Start(bars);
    } else {
        midiInStart(input);
        recorder.Start();
    }
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = started + std::chrono::microseconds(int64_t(options.seconds * 1e6));

    std::string inName;
    midiInGetDevName(device, inName);
    std::string through = "through off";
    if (options.through && outDevice >= 0) {
        through = "through to output " + std::to_string(outDevice) + " (" + outDeviceName + ")";
    } else if (options.through) {
        through = "through to the output of the MIDI settings";
    }
    std::fprintf(stderr, "korvanel-cli record: recording from input %u (%s), %s; %s stops and saves.\n",
                 unsigned(device), ShownName(inName).c_str(), ShownName(through).c_str(),
                 options.seconds > 0 ? "the time limit or Ctrl-C" : "Ctrl-C");
    if (options.click)
        std::fprintf(stderr,
                     "korvanel-cli record: click at %d beats a minute, %d a bar; the take starts after one bar.\n",
                     std::max(options.clickParams.tempo, 1), click.beatsPerBar);

    std::vector<ReceivedBlock> blocks;
    while (!g_stop.load() && !queue.Lost() && (options.seconds <= 0 || std::chrono::steady_clock::now() < deadline)) {
        queue.TakeAll(blocks, std::chrono::milliseconds(10));
        Store(recorder, blocks);
    }
    // The device went away (its port, or the JACK server): the take so far is saved,
    // and the status says the recording did not end as asked.
    std::string lost;
    if (queue.Lost() && midiInCheck(input) != MMSYSERR_NOERROR) lost = midiLastErrorDetail();
    if (queue.Lost() && lost.empty()) lost = "The MIDI input went away.";
    if (!lost.empty()) std::fprintf(stderr, "korvanel-cli record: recording stopped: %s\n", lost.c_str());
    uint64_t dropped = 0;
    if (midiInGetDropped(input, &dropped) != MMSYSERR_NOERROR) dropped = 0;
    CloseInput(input);
    if (options.click) MIDIOutDirectClickStop();
    // Whatever the device delivered before it closed belongs to the recording.
    queue.TakeAll(blocks, std::chrono::milliseconds(0));
    Store(recorder, blocks);
    // A reader of standard output or error that has gone (with the terminal) makes a
    // write fail instead of ending the process before the take is safe.
    std::signal(SIGPIPE, SIG_IGN);
    return Save(options, recorder, lost, dropped);
}

int Save(const RecordOptions& options, Recorder& recorder, const std::string& lost, uint64_t dropped)
{
    std::string error;
    const size_t messages = recorder.EventCount() - kRecordedFixedEvents.size();
    // A loss is said, and the take is saved as it is (a good take's status all the same).
    if (dropped > 0)
        std::fprintf(stderr, "korvanel-cli record: %llu message%s lost (the system was too busy).\n",
                     static_cast<unsigned long long>(dropped), dropped == 1 ? " was" : "s were");
    const std::vector<uint8_t> bytes = WriteSong(recorder.FinishSong());
    if (options.out == "-") {
        if (WriteOutputBytes(options.out, bytes, false, error)) {
            std::fprintf(stderr, "korvanel-cli record: %zu messages saved to standard output.\n", messages);
            return lost.empty() ? kExitOk : kExitUsage;
        }
        std::fprintf(stderr, "korvanel-cli record: %s\n", error.c_str());
        std::string where;
        if (SaveElsewhere("recorded.mid", bytes, where, error))
            std::fprintf(stderr, "korvanel-cli record: the take (%zu messages) is saved as \"%s\" instead.\n", messages,
                         ShownName(where).c_str());
        return kExitUsage;
    }
    const std::string shownOut = ShownName(options.out);
    if (WriteFileAtomic(options.out, bytes, error)) {
        std::fprintf(stderr, "korvanel-cli record: %zu messages saved to %s.\n", messages, shownOut.c_str());
        return lost.empty() ? kExitOk : kExitUsage;
    }
    std::fprintf(stderr, "korvanel-cli record: %s\n", error.c_str());
    std::string where;
    if (SaveElsewhere(options.out, bytes, where, error)) {
        std::fprintf(stderr, "korvanel-cli record: the take (%zu messages) is saved as \"%s\" instead.\n", messages,
                     ShownName(where).c_str());
    } else {
        std::fprintf(stderr, "korvanel-cli record: the take is lost: it could not be saved elsewhere either. %s\n",
                     error.c_str());
    }
    return kExitUsage;
}

}  // namespace
}  // namespace korvanel::cli

KORVANEL_CLI_COMMAND({
    .name = "record",
    .usage = korvanel::cli::kUsage,
    .summary = "record a MIDI input into a file",
    .purpose = "Records the MIDI input device into a one-track song, as the window's record\n"
               "command does, until Ctrl-C (or SIGTERM, SIGHUP, SIGQUIT) or the time limit, then\n"
               "saves it to OUT (replaced only when the new file is complete). OUT \"-\" is\n"
               "standard output (not a terminal).\n"
               "With --click the metronome (the options of rhythm) plays on the output for as long\n"
               "as the take lasts; after one bar of count-in the take starts, on its first beat,\n"
               "and it is stored with the click's tempo and time signature at 480 ticks a beat\n"
               "(what is held or set during the count-in is kept at the take's start; a note begun\n"
               "and ended within it is left out). The click is never recorded.\n",
    .options = {{"through", nullptr, "also send every recorded message to the output as it arrives"},
                {"click", nullptr, "play the metronome (a bar of count-in first) and store the take in its bars"},
                korvanel::cli::RhythmSongOptionTable()[0],
                korvanel::cli::RhythmSongOptionTable()[1],
                korvanel::cli::RhythmSongOptionTable()[2],
                korvanel::cli::RhythmSongOptionTable()[3],
                korvanel::cli::RhythmSongOptionTable()[4],
                korvanel::cli::RhythmSongOptionTable()[5],
                {"seconds", "S", "stop and save after S seconds"},
                {"in", "DEVICE",
                 "the input device: a number, a port name or the start of one (see devices); default: the one "
                 "of MIDI settings"},
                {"out", "DEVICE",
                 "the output device for --through and --click, given likewise; default: the one of MIDI settings"},
                korvanel::cli::kSoundFontOption},
    .run = korvanel::cli::Record,
    .exits = "  0  the take was saved\n"
             "  2  a usage error, no or an unusable input device, or OUT cannot be written (checked\n"
             "     before recording; when the final save fails, the take is saved as a new file\n"
             "     beside OUT or in $XDG_DATA_HOME/korvanel/, and the message says where)\n",
    .environment = KORVANEL_CLI_ENV_MIDI KORVANEL_CLI_ENV_DATA_HOME,
});
