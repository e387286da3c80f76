// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// wx's own texts (stock buttons and labels, the document framework's messages, log
// boxes) in Japanese, like the program's own texts, whatever the user's locale.
// UI thread, once at start-up.
//
// GTK's own texts (the file and print dialogs, the OK button of a message box) are not
// wx's: GTK translates them with gettext under the process's C locale, which wx keeps,
// so they stay English. Changing the process's message locale would also change the C
// library's error texts, which the program shows in its file errors.

namespace korvanel::app {

// Installs wx's Japanese catalog "wxstd-3.2" (Debian's wx3.2-i18n). Returns false when
// it is not installed; wx's texts then stay English and nothing else changes.
bool UseJapaneseWxTexts();

}  // namespace korvanel::app
