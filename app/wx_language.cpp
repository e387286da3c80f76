// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/wx_language.h"

#include <memory>

#include <wx/intl.h>
#include <wx/translation.h>

namespace korvanel::app {

bool UseJapaneseWxTexts()
{
    // Only the catalog is chosen; the process's locale is left as wx has it.
    auto translations = std::make_unique<wxTranslations>();
    translations->SetLanguage(wxLANGUAGE_JAPANESE);
    const bool found = translations->AddStdCatalog();
    wxTranslations::Set(translations.release());  // wx owns it from here
    return found;
}

}  // namespace korvanel::app
