// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialogs' font "ＭＳ 明朝" at the template's size, as the installed Mincho face.
// Without any Mincho face the toolkit's default face is used at that size.
#include <initializer_list>

#include <wx/font.h>
#include <wx/fontenum.h>

inline wxFont MinchoDialogFont(int points)
{
    for (const char* face : {"IPAMincho", "IPAexMincho", "Noto Serif CJK JP", "IPAPMincho"}) {
        if (wxFontEnumerator::IsValidFacename(face)) return wxFont(wxFontInfo(points).FaceName(face));
    }
    return wxFont(wxFontInfo(points));
}
