#include "platform/profile.h"

#include <wx/config.h>
#include <wx/filename.h>
#include <wx/fileconf.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

namespace korvanel {
namespace {

wxString ConfigDir()
{
    wxString dir;
    if (!wxGetEnv("XDG_CONFIG_HOME", &dir) || dir.empty()) dir = wxGetHomeDir() + "/.config";
    return dir;
}

wxString Path(const std::string& section, const std::string& key)
{
    return "/" + wxString::FromUTF8(section) + "/" + wxString::FromUTF8(key);
}

}  // namespace

wxConfigBase& Profile()
{
    // wxConfig's global object is the one profile of the process, whichever module
    // (program, library, command line) made it first.
    if (wxConfigBase* existing = wxConfigBase::Get(false)) return *existing;
    // A missing folder would make the write at exit fail with a modal box.
    wxFileName::Mkdir(ConfigDir(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    auto* cfg = new wxFileConfig("korvanel", wxEmptyString, ConfigDir() + "/korvanel.conf",
                                 wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    wxConfigBase::Set(cfg);  // owned by wx from here; deleted at exit
    return *cfg;
}

long ProfileReadInt(const std::string& section, const std::string& key, long fallback)
{
    return Profile().ReadLong(Path(section, key), fallback);
}

std::string ProfileReadString(const std::string& section, const std::string& key,
                              const std::string& fallback)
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

void ProfileFlush()
{
    Profile().Flush();
}

}  // namespace korvanel
