// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli render FILE OUT [--zoom-x N] [--zoom-y N] [--ruler]: the song view's picture of
// FILE as the window paints it, into OUT (.ops, .png, .svg or .pdf), with no display.
// Exit 0 when the whole file loaded and the picture was written, 1 on a structural
// error (the song read so far is still drawn, as the window shows it), 2 on a usage
// or I/O error.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/song_file.h"
#include "document/shown_name.h"
#include "view/picture_export.h"
#include "view/picture_text.h"
#include "view/time_ruler.h"

namespace korvanel::cli {
namespace {

constexpr const char* kUsage =
    "render FILE OUT [--zoom-x N] [--zoom-y N] [--ruler] [--format F]   (OUT: .ops .png .svg .pdf, or - with --format)";

bool FormatFromName(const std::string& name, PictureFormat& format)
{
    return PictureFormatFromPath("picture." + name, format) && name.find('.') == std::string::npos;
}

// A zoom factor as the view's commands reach them: 1 to 20.
bool ParseZoom(const std::string& text, unsigned int& zoom)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 1 || value > 20) return false;
    zoom = unsigned(value);
    return true;
}

int Render(const ParsedArgs& args)
{
    const std::vector<std::string>& paths = args.operands;
    unsigned int zoomX = 1, zoomY = 1;
    for (const char* name : {"zoom-x", "zoom-y"}) {
        const std::string* value = args.Value(name);
        if (value && !ParseZoom(*value, name[5] == 'x' ? zoomX : zoomY)) {
            std::fprintf(stderr, "korvanel-cli render: --%s needs a whole number from 1 to 20\n", name);
            return UsageError(kUsage);
        }
    }
    if (paths.size() != 2) return UsageError(kUsage);
    PictureFormat format;
    if (const std::string* name = args.Value("format")) {
        if (!FormatFromName(*name, format)) {
            std::fprintf(stderr, "korvanel-cli render: --format needs png, svg, pdf or ops, not '%s'\n",
                         ShownName(*name).c_str());
            return UsageError(kUsage);
        }
    } else if (paths[1] == "-") {
        std::fprintf(stderr, "korvanel-cli render: an OUT of - needs --format png, svg, pdf or ops\n");
        return UsageError(kUsage);
    } else if (!PictureFormatFromPath(paths[1], format)) {
        std::fprintf(stderr, "korvanel-cli: '%s' must end in .ops, .png, .svg or .pdf\n", ShownName(paths[1]).c_str());
        return UsageError(kUsage);
    }

    std::optional<FontsAhead> fonts;  // made ready while the song is read
    if (format != PictureFormat::kOps) fonts.emplace();
    const auto loaded = LoadSongFile(paths[0]);
    if (!loaded) return kExitUsage;
    if (!loaded->outcome.headerAccepted) return kExitStructure;  // nothing of the file to draw

    SongPaintInput in;
    in.song = &loaded->song;
    in.path = WindowName(paths[0]);  // the window shows the full path
    in.fileSize = long(loaded->fileSize);
    in.zoomX = zoomX;
    in.zoomY = zoomY;
    std::optional<RulerTimes> ruler;
    if (args.Has("ruler")) {
        ruler = MakeRulerTimes(loaded->song, MakeSongTime(loaded->song));
        in.ruler = &*ruler;
    }
    std::string error;
    std::vector<uint8_t> bytes;
    const bool text = format == PictureFormat::kOps || format == PictureFormat::kSvg;
    if (!PictureBytes(in, format, bytes, error) || !WriteOutputBytes(paths[1], bytes, text, error)) {
        std::fprintf(stderr, "korvanel-cli: %s\n", error.c_str());
        return kExitUsage;
    }
    return loaded->exitCode;
}

}  // namespace

KORVANEL_CLI_COMMAND({
    .name = "render",
    .usage = kUsage,
    .summary = "draw the song view into a picture",
    .purpose = "Draws the song view's picture of FILE as the window paints it into OUT, with no\n"
               "display: .png, .svg, .pdf, or .ops (every drawing call as a line, text measured\n"
               "in fixed 8 x 16 cells). A PNG is at most 32767 pixels a side. After a structural\n"
               "error what loaded is still drawn. FILE \"-\" is standard input; OUT \"-\" is\n"
               "standard output (with --format; a PNG or PDF not to a terminal).\n",
    .options = {{"zoom-x", "N", "the horizontal zoom factor, 1 to 20 (default 1)"},
                {"zoom-y", "N", "the vertical zoom factor, 1 to 20 (default 1)"},
                {"ruler", nullptr, "a time ruler along the top: bars and beats, and seconds"},
                {"format", "F", "png, svg, pdf or ops, whatever OUT ends in (needed for OUT -)"}},
    .run = Render,
});

}  // namespace korvanel::cli
