// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target for the profile's line cleaner, against the settings library itself
// (wxFileConfig), which reads only the cleaned text:
//  - the library reads the cleaned text without a single log message or internal
//    check (either aborts), and holds exactly the settings the cleaner kept, with the
//    same values;
//  - the cleaned text cleans to itself, with no line left out;
//  - what the library then writes (after a change) cleans with no line left out, so the
//    program always reads back what it stored.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <wx/fileconf.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "fuzz/fuzz_support.h"
#include "platform/profile_text.h"

namespace {

constexpr const char* kTarget = "profile_fuzz";

void Require(bool condition, const char* what)
{
    korvanel::fuzz::Require(condition, kTarget, what);
}

// Any warning or error the library logs is a line the cleaner should have left out.
class AbortingLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        if (level > wxLOG_Warning) return;
        std::fprintf(stderr, "%s: the library complained: %s\n", kTarget, msg.utf8_string().c_str());
        std::abort();
    }
};

void AbortingCheck(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    std::fprintf(stderr, "%s: wx check failed in %s (%s:%d): %s %s\n", kTarget, func.utf8_string().c_str(),
                 file.utf8_string().c_str(), line, cond.utf8_string().c_str(), msg.utf8_string().c_str());
    std::abort();
}

bool Start()
{
    wxInitialize();
    delete wxLog::SetActiveTarget(new AbortingLog);
    wxSetAssertHandler(AbortingCheck);
    return true;
}

wxString SettingPath(const korvanel::ProfileSetting& setting)
{
    wxString path = "/";
    if (!setting.group.empty()) path += wxString::FromUTF8(setting.group) + "/";
    return path + wxString::FromUTF8(setting.key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    (void)started;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const korvanel::CleanProfile clean = korvanel::CleanProfileText(bytes);
    for (size_t i = 1; i < clean.bad.size(); ++i)
        Require(clean.bad[i - 1].line < clean.bad[i].line, "left-out lines out of order or twice");

    const korvanel::CleanProfile again = korvanel::CleanProfileText(clean.text);
    Require(again.bad.empty(), "the cleaned text has lines to leave out");
    Require(again.text == clean.text, "the cleaned text does not clean to itself");

    wxMemoryInputStream in(clean.text.data(), clean.text.size());
    wxFileConfig config(in, wxConvUTF8);
    config.SetExpandEnvVars(false);
    config.SetPath("/");
    Require(config.GetNumberOfEntries(true) == clean.settings.size(), "the library holds other settings");
    for (const korvanel::ProfileSetting& setting : clean.settings) {
        wxString value;
        Require(config.Read(SettingPath(setting), &value), "a kept setting is missing");
        Require(value.utf8_string() == setting.value, "a kept setting reads another value");
    }

    // A change, as the program makes them, then what the library writes.
    config.Write("/Korvanel/nTempo", wxString::FromUTF8(clean.settings.empty() ? "120" : clean.settings[0].value));
    config.Write("/Recent File List/file1", wxString::FromUTF8("/tmp/曲 \"1\".mid"));
    wxMemoryOutputStream out;
    config.Save(out, wxConvUTF8);
    std::string saved(out.GetLength(), '\0');
    out.CopyTo(saved.data(), saved.size());
    Require(korvanel::CleanProfileText(saved).bad.empty(), "what the library writes has lines to leave out");
    return 0;
}
