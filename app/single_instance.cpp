// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/single_instance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <wx/ipc.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

namespace korvanel::app {
namespace {

constexpr const char* kTopic = "korvanel-open";
// How often, and how far apart, a lock's holder is asked before the lock counts as
// stale (about a second in all).
constexpr int kStaleAttempts = 10;
constexpr unsigned long kStaleWaitMs = 100;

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

// The running program's side of one connection: each Execute is a path to open.
class OpenConnection : public wxConnection {
public:
    explicit OpenConnection(const std::function<void(const std::string&)>& open) : m_open(open) {}

    bool OnExec(const wxString& topic, const wxString& data) override
    {
        if (topic != kTopic) return false;
        // Run from the event loop: the opening may show dialogs.
        const std::string path = data.utf8_string();
        const auto open = m_open;
        wxTheApp->CallAfter([open, path] { open(path); });
        return true;
    }

private:
    std::function<void(const std::string&)> m_open;
};

class OpenServer : public wxServer {
public:
    explicit OpenServer(std::function<void(const std::string&)> open) : m_open(std::move(open)) {}

    wxConnectionBase* OnAcceptConnection(const wxString& topic) override
    {
        return topic == kTopic ? new OpenConnection(m_open) : nullptr;  // wx owns it
    }

private:
    std::function<void(const std::string&)> m_open;
};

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

SingleInstance::SingleInstance(std::function<void(const std::string&)> open) : m_open(std::move(open)) {}

SingleInstance::~SingleInstance()
{
    m_server.reset();
    if (!m_socketPath.empty() && m_checker) std::remove(m_socketPath.c_str());
}

bool SingleInstance::HandOver(const std::string& path)
{
    const std::string dir = PrivateFolder();
    if (dir.empty()) return false;
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (!display || !*display) display = std::getenv("DISPLAY");
    const std::string name = InstanceName(wxGetUserId().utf8_string(), display ? display : "");
    const std::string socketPath = dir + "/" + name + ".socket";

    // A lock whose holder never answers is stale: its program was killed, and the
    // process number written in it may belong to another program by now. After a
    // short wait (for a program still ending, or one not yet listening) this start
    // removes it and takes its place, so that the later starts find a window again.
    const std::string lockPath = dir + "/" + name + ".lock";
    std::unique_ptr<wxSingleInstanceChecker> checker;
    for (int attempt = 0;; ++attempt) {
        checker = std::make_unique<wxSingleInstanceChecker>();
        if (!checker->Create(wxString::FromUTF8(name + ".lock"), wxString::FromUTF8(dir))) return false;
        if (!checker->IsAnotherRunning()) break;
        wxClient client;
        std::unique_ptr<wxConnectionBase> connection(
            client.MakeConnection("localhost", wxString::FromUTF8(socketPath), kTopic));
        if (connection) {
            const bool taken = connection->Execute(wxString::FromUTF8(path));
            connection->Disconnect();
            return taken;
        }
        checker.reset();
        if (attempt == kStaleAttempts) return false;  // still held after its removal: this start goes on alone
        if (attempt == kStaleAttempts - 1) std::remove(lockPath.c_str());
        else wxMilliSleep(kStaleWaitMs);
    }
    // The first: a socket left by a program that ended badly is replaced.
    std::remove(socketPath.c_str());
    auto server = std::make_unique<OpenServer>(m_open);
    if (!server->Create(wxString::FromUTF8(socketPath))) return false;
    m_checker = std::move(checker);
    m_server = std::move(server);
    m_socketPath = socketPath;
    return false;
}

}  // namespace korvanel::app
