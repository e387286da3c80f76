// korvanel-cli render FILE OUT [--zoom-x N] [--zoom-y N]: the song view's picture of
// FILE as the window paints it, into OUT (.ops, .png, .svg or .pdf), with no display.
// Exit 0 when the whole file loaded and the picture was written, 1 on a structural
// error (the song read so far is still drawn, as the window shows it), 2 on a usage
// or I/O error.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/song_file.h"
#include "view/picture_export.h"

namespace korvanel::cli {
namespace {

constexpr const char* kUsage = "render FILE OUT [--zoom-x N] [--zoom-y N]   (OUT: .ops .png .svg .pdf)";

// A zoom factor as the view's commands reach them: 1 to 20.
bool ParseZoom(const std::string& text, unsigned int& zoom)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 1 || value > 20) return false;
    zoom = unsigned(value);
    return true;
}

int Render(const std::vector<std::string>& args)
{
    std::vector<std::string> paths;
    unsigned int zoomX = 1, zoomY = 1;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--zoom-x" || arg == "--zoom-y") {
            if (i + 1 >= args.size() || !ParseZoom(args[i + 1], arg == "--zoom-x" ? zoomX : zoomY)) {
                std::fprintf(stderr, "korvanel-cli: %s needs a whole number from 1 to 20\n", arg.c_str());
                return UsageError(kUsage);
            }
            ++i;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "korvanel-cli: unknown option '%s'\n", arg.c_str());
            return UsageError(kUsage);
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.size() != 2) return UsageError(kUsage);
    PictureFormat format;
    if (!PictureFormatFromPath(paths[1], format)) {
        std::fprintf(stderr, "korvanel-cli: '%s' must end in .ops, .png, .svg or .pdf\n", paths[1].c_str());
        return UsageError(kUsage);
    }

    const auto loaded = LoadSongFile(paths[0]);
    if (!loaded) return kExitUsage;
    if (!loaded->outcome.headerAccepted) return kExitStructure;  // nothing of the file to draw

    std::error_code ignored;
    SongPaintInput in;
    in.song = &loaded->song;
    in.path = std::filesystem::absolute(paths[0], ignored).string();  // the window shows the full path
    in.fileSize = long(loaded->fileSize);
    in.zoomX = zoomX;
    in.zoomY = zoomY;
    std::string error;
    if (!ExportPicture(in, format, paths[1], error)) {
        std::fprintf(stderr, "korvanel-cli: %s\n", error.c_str());
        return kExitUsage;
    }
    return loaded->exitCode;
}

}  // namespace

KORVANEL_CLI_COMMAND("render", kUsage, Render);

}  // namespace korvanel::cli
