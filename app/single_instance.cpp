// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/single_instance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/utils.h>

#include "app/instance_seat.h"

namespace korvanel::app {
namespace {

// How long a start waits for the window already open.
constexpr auto kPatience = std::chrono::seconds(2);

// A folder of this user's that nobody else can enter, or empty.
std::string PrivateFolder()
{
    auto usable = [](const std::string& dir) {
        struct stat info {};
        return lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
               (info.st_mode & 077) == 0;
    };
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime && usable(runtime)) return runtime;
    const std::string dir = "/tmp/korvanel-" + std::to_string(geteuid());
    mkdir(dir.c_str(), 0700);  // fails harmlessly when it exists; checked next
    return usable(dir) ? dir : std::string();
}

}  // namespace

std::string InstanceName(const std::string& user, const std::string& display)
{
    std::string name = "korvanel-" + user + "-" + display;
    for (char& c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-';
        if (!plain) c = '_';
    }
    return name;
}

SingleInstance::SingleInstance(std::function<void(const std::string&)> open) : m_open(std::move(open))
{}

SingleInstance::~SingleInstance() = default;

SingleInstance::Start SingleInstance::HandOver(const std::string& path)
{
    const std::string dir = PrivateFolder();
    if (dir.empty()) {
        std::fprintf(stderr,
                     "korvanel: later starts will open windows of their own: there is no folder of this user's that "
                     "only it can enter (XDG_RUNTIME_DIR, or /tmp/korvanel-%u).\n",
                     static_cast<unsigned>(geteuid()));
        return Start::OnItsOwn;
    }
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (!display || !*display) display = std::getenv("DISPLAY");
    const std::string base = dir + "/" + InstanceName(wxGetUserId().utf8_string(), display ? display : "");

    // The listener's thread hands each path to the UI thread, which answers the start
    // only when it runs: a window that is hung keeps it waiting, as a stopped one does.
    auto open = m_open;
    auto deliver = [open](std::unique_ptr<Request> request) {
        std::shared_ptr<Request> shared(std::move(request));
        wxTheApp->CallAfter([open, shared] {
            if (shared->Answer()) open(shared->Path());
        });
    };
    auto seat = std::make_unique<InstanceSeat>(InstanceSeat::Paths{base + ".socket", base + ".lock"}, deliver);
    const InstanceSeat::Start start = seat->Claim(path, kPatience);
    if (start == InstanceSeat::Start::HandedOver) return Start::HandedOver;
    if (seat->OtherSilent()) m_notice = kWindowSilentText;
    if (!seat->Trouble().empty())
        std::fprintf(stderr, "korvanel: later starts will open windows of their own: %s.\n", seat->Trouble().c_str());
    if (start == InstanceSeat::Start::OnItsOwn) return Start::OnItsOwn;
    m_seat = std::move(seat);
    return Start::First;
}

}  // namespace korvanel::app
