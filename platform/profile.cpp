// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/profile.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/utils.h>

#include "document/report.h"
#include "platform/profile_file.h"
#include "platform/profile_text.h"

namespace korvanel {
namespace {

// $XDG_CONFIG_HOME/korvanel.conf, else ~/.config/korvanel.conf; bytes as the system
// gives them.
std::string ProfilePath()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string dir;
    if (xdg && *xdg) {
        dir = xdg;
    } else {
        const char* home = std::getenv("HOME");
        dir = (home && *home ? std::string(home) : wxGetHomeDir().utf8_string()) + "/.config";
    }
    return dir + "/korvanel.conf";
}

wxString Path(const std::string& section, const std::string& key)
{
    return "/" + wxString::FromUTF8(section) + "/" + wxString::FromUTF8(key);
}

// The library's settings in memory, read from the cleaned text of the file and
// written back by the program itself: a write that fails is told once, through
// ShowError, with the reason and the path, and the values stay in memory (a later
// flush tries again). The library never touches the file, so it never shows a message
// of its own, not even from its destructor after the application is gone.
class CProfileConfig final : public wxFileConfig {
public:
    CProfileConfig(wxInputStream& text, std::string path, bool writable)
        : wxFileConfig(text, wxConvUTF8), m_path(std::move(path)), m_writable(writable)
    {}
    // A change that was never stored is written now; a failure here is only printed,
    // since no window may be left to show it.
    ~CProfileConfig() override { Store(false); }

    bool Flush(bool = false) override { return Store(true); }

    bool DeleteEntry(const wxString& key, bool groupIfEmptyAlso = true) override
    {
        return Changed(wxFileConfig::DeleteEntry(key, groupIfEmptyAlso));
    }
    bool DeleteGroup(const wxString& key) override { return Changed(wxFileConfig::DeleteGroup(key)); }
    bool RenameEntry(const wxString& from, const wxString& to) override
    {
        return Changed(wxFileConfig::RenameEntry(from, to));
    }
    bool RenameGroup(const wxString& from, const wxString& to) override
    {
        return Changed(wxFileConfig::RenameGroup(from, to));
    }

protected:
    bool DoWriteString(const wxString& key, const wxString& value) override
    {
        return Changed(wxFileConfig::DoWriteString(key, value));
    }
    bool DoWriteLong(const wxString& key, long value) override
    {
        return Changed(wxFileConfig::DoWriteLong(key, value));
    }

private:
    bool Changed(bool done)
    {
        if (done) m_changed = true;
        return done;
    }

    bool Store(bool mayShow)
    {
        if (!m_changed || !m_writable) return !m_changed;
        wxMemoryOutputStream out;
        Save(out, wxConvUTF8);
        std::string bytes(out.GetLength(), '\0');
        out.CopyTo(bytes.data(), bytes.size());
        const ProfileFileError failure = WriteProfileFile(m_path, bytes);
        if (!failure.error) {
            m_changed = false;
            return true;
        }
        if (!m_told) {
            m_told = true;
            const std::string text = ProfileWriteFailedText(m_path, failure);
            if (mayShow) {
                ShowError(text);
            } else {
                std::fprintf(stderr, "%s\n", text.c_str());
            }
        }
        return false;
    }

    const std::string m_path;
    const bool m_writable;  // false: the file exists but could not be read; it is kept
    bool m_changed = false;
    bool m_told = false;
};

}  // namespace

wxConfigBase& Profile()
{
    // wxConfig's global object is the one profile of the process, whichever module
    // (program, library, command line) made it first.
    if (wxConfigBase* existing = wxConfigBase::Get(false)) return *existing;
    // wx never makes a profile of its own (another file, read without the cleaning
    // below), not even after CloseProfile.
    wxConfigBase::DontCreateOnDemand();
    const std::string path = ProfilePath();
    const ProfileRead read = ReadProfileFile(path);
    const CleanProfile clean = CleanProfileText(read.bytes);
    {
        wxLogNull quiet;  // the cleaned text gives the library nothing to complain about
        wxMemoryInputStream in(clean.text.data(), clean.text.size());
        wxConfigBase::Set(new CProfileConfig(in, path, read.status != ProfileReadStatus::kUnreadable));
    }
    // Owned by wx from here (deleted at its end, or by CloseProfile). Told once, after
    // the profile exists, so that whatever the message box runs finds it.
    if (read.status == ProfileReadStatus::kUnreadable) {
        ShowError(ProfileReadFailedText(path, read.failure));
    } else if (!clean.bad.empty()) {
        ShowError(BadProfileLinesText(path, clean.bad));
    }
    return *wxConfigBase::Get(false);
}

long ProfileReadInt(const std::string& section, const std::string& key, long fallback)
{
    return Profile().ReadLong(Path(section, key), fallback);
}

std::string ProfileReadString(const std::string& section, const std::string& key, const std::string& fallback)
{
    wxString value;
    if (!Profile().Read(Path(section, key), &value)) return fallback;
    return value.utf8_string();
}

void ProfileWriteInt(const std::string& section, const std::string& key, long value)
{
    Profile().Write(Path(section, key), value);
}

void ProfileWriteString(const std::string& section, const std::string& key, const std::string& value)
{
    Profile().Write(Path(section, key), wxString::FromUTF8(value));
}

bool ProfileFlush()
{
    return Profile().Flush();
}

void CloseProfile()
{
    std::unique_ptr<wxConfigBase> profile(wxConfigBase::Set(nullptr));
    if (profile) profile->Flush();
}

}  // namespace korvanel
