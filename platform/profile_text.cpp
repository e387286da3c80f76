// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/profile_text.h"

#include <algorithm>
#include <map>

namespace korvanel {
namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

// Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF) and
// no NUL: what the library's strict UTF-8 conversion takes.
bool IsText(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == 0) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra = 0;
        uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF)
            extra = 1, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            extra = 2, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            extra = 3, cp = c & 0x07;
        else
            return false;
        if (i + extra >= s.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = cp << 6 | (d & 0x3F);
        }
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    return true;
}

// A name as the library reads it: a backslash takes the next character literally; a
// backslash at the end is dropped.
std::string Unescape(std::string_view raw)
{
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && ++i == raw.size()) break;
        out += raw[i];
    }
    return out;
}

// Group and key names that the program can use: printable ASCII, not a path.
bool UsableName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7E && c != '/'; });
}

std::string Folded(std::string name)
{
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return name;
}

// A value as the library reads it (quotes and the escapes \n \r \t \\ \"; any other
// escaped character is dropped), or false where the library would complain.
bool ReadValue(std::string_view raw, std::string& value)
{
    value.clear();
    if (raw.empty()) return true;
    size_t i = 0;
    const bool quoted = raw[0] == '"';
    if (quoted) ++i;
    for (; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\\') {
            if (++i == raw.size()) return false;  // trailing backslash
            switch (raw[i]) {
            case 'n': value += '\n'; break;
            case 'r': value += '\r'; break;
            case 't': value += '\t'; break;
            case '\\': value += '\\'; break;
            case '"': value += '"'; break;
            default:  // the whole character goes (the library works on characters)
                while (i + 1 < raw.size() && (static_cast<unsigned char>(raw[i + 1]) & 0xC0) == 0x80) ++i;
                break;
            }
        } else if (c != '"' || !quoted) {
            value += c;
        } else if (i != raw.size() - 1) {
            return false;  // a quote inside a quoted value
        }
    }
    return true;
}

struct Line {
    std::string text;
    size_t number = 0;
    bool dropped = false;
    bool setting = false;
    ProfileSetting value;
};

struct Section {
    std::string header;  // the first header line of the group; empty for the root
    std::string name;
    std::vector<Line> lines;
    std::map<std::string, size_t> keys;  // folded key -> index in lines
};

class Cleaner {
public:
    CleanProfile Run(std::string_view bytes)
    {
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
        m_sections.emplace_back();  // the root: settings before any group
        size_t number = 0, start = 0;
        for (size_t i = 0; i <= bytes.size(); ++i) {
            const bool atEnd = i == bytes.size();
            if (!atEnd && bytes[i] != '\n' && bytes[i] != '\r') continue;
            if (!atEnd || i > start) Take(bytes.substr(start, i - start), ++number);
            if (!atEnd && bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            start = i + 1;
        }
        CleanProfile out;
        for (Section& section : m_sections) {
            if (!section.header.empty()) out.text += section.header + '\n';
            for (Line& line : section.lines) {
                if (line.dropped) continue;
                out.text += line.text + '\n';
                if (line.setting) out.settings.push_back(std::move(line.value));
            }
        }
        std::sort(m_bad.begin(), m_bad.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
        out.bad = std::move(m_bad);
        return out;
    }

private:
    void Bad(size_t number, ProfileLineFault fault) { m_bad.push_back({number, fault}); }

    void Take(std::string_view text, size_t number)
    {
        size_t p = 0;
        while (p < text.size() && IsBlank(text[p])) ++p;
        const bool comment = p == text.size() || text[p] == ';' || text[p] == '#';
        if (!IsText(text)) {
            Bad(number, m_current < 0 ? ProfileLineFault::kInBadGroup : ProfileLineFault::kNotText);
        } else if (comment) {
            if (m_current >= 0)
                m_sections[size_t(m_current)].lines.push_back({std::string(text), number, false, false, {}});
        } else if (text[p] == '[') {
            Group(text, p, number);
        } else if (m_current < 0) {
            Bad(number, ProfileLineFault::kInBadGroup);
        } else {
            Setting(text, p, number);
        }
    }

    void Group(std::string_view text, size_t p, size_t number)
    {
        m_current = -1;  // until the header proves good
        size_t q = p;
        for (;;) {
            if (++q >= text.size()) return Bad(number, ProfileLineFault::kBadGroup);
            if (text[q] == ']') break;
            if (text[q] == '\\' && ++q >= text.size()) return Bad(number, ProfileLineFault::kBadGroup);
        }
        for (size_t r = q + 1; r < text.size(); ++r) {
            if (text[r] == ' ' || text[r] == '\t') continue;
            if (text[r] == '#' || text[r] == ';') break;
            return Bad(number, ProfileLineFault::kBadGroup);  // text after the header
        }
        const std::string name = Unescape(text.substr(p + 1, q - p - 1));
        if (!UsableName(name)) return Bad(number, ProfileLineFault::kBadGroup);
        const std::string folded = Folded(name);
        const auto found = m_groups.find(folded);
        if (found != m_groups.end()) {
            m_current = int(found->second);  // the same group again: one group
            return;
        }
        m_current = int(m_sections.size());
        m_groups.emplace(folded, m_sections.size());
        Section section;
        section.header = std::string(text);
        section.name = name;
        m_sections.push_back(std::move(section));
    }

    void Setting(std::string_view text, size_t p, size_t number)
    {
        size_t e = p;
        while (e < text.size() && text[e] != '=') {
            if (text[e] == '\\' && ++e == text.size()) break;
            ++e;
        }
        if (e >= text.size()) return Bad(number, ProfileLineFault::kNoEquals);
        size_t keyEnd = e;
        while (keyEnd > p && IsBlank(text[keyEnd - 1])) --keyEnd;
        const std::string key = Unescape(text.substr(p, keyEnd - p));
        if (key.empty()) return Bad(number, ProfileLineFault::kEmptyKey);
        if (!UsableName(key) || key[0] == '!') return Bad(number, ProfileLineFault::kBadKey);
        size_t v = e + 1;
        while (v < text.size() && IsBlank(text[v])) ++v;
        Line line{std::string(text), number, false, true, {}};
        // (In some locales the library also drops blanks such as U+3000 before a value;
        // it writes such a value quoted there, so either way it reads back what it wrote.)
        if (!ReadValue(text.substr(v), line.value.value)) return Bad(number, ProfileLineFault::kBadValue);
        Section& section = m_sections[size_t(m_current)];
        line.value.group = section.name;
        line.value.key = key;
        const std::string folded = Folded(key);
        if (const auto found = section.keys.find(folded); found != section.keys.end()) {
            Line& earlier = section.lines[found->second];
            earlier.dropped = true;
            Bad(earlier.number, ProfileLineFault::kDuplicateKey);
        }
        section.keys[folded] = section.lines.size();
        section.lines.push_back(std::move(line));
    }

    std::vector<Section> m_sections;
    std::map<std::string, size_t> m_groups;  // folded name -> index in m_sections
    int m_current = 0;                       // the section lines go to; -1 under a bad header
    std::vector<ProfileBadLine> m_bad;
};

const char* FaultText(ProfileLineFault fault)
{
    switch (fault) {
    case ProfileLineFault::kNotText: return "UTF-8 の文字ではありません";
    case ProfileLineFault::kNoEquals: return "「=」がありません";
    case ProfileLineFault::kEmptyKey: return "「=」の前に名前がありません";
    case ProfileLineFault::kBadKey: return "名前に使えない文字があります";
    case ProfileLineFault::kBadValue: return "値の引用符か「\\」が正しくありません";
    case ProfileLineFault::kBadGroup: return "グループの見出しが読めません";
    case ProfileLineFault::kInBadGroup: return "読めない見出しの下にあります";
    case ProfileLineFault::kDuplicateKey: return "同じ名前があとの行にもあります";
    }
    return "";
}

}  // namespace

CleanProfile CleanProfileText(std::string_view bytes)
{
    return Cleaner().Run(bytes);
}

std::string BadProfileLinesText(const std::string& path, const std::vector<ProfileBadLine>& bad)
{
    constexpr size_t kShown = 5;
    std::string text = "設定ファイル " + path + " の次の行は意味をなさないので読み飛ばしました: ";
    for (size_t i = 0; i < bad.size() && i < kShown; ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(bad[i].line) + " 行目 (" + FaultText(bad[i].fault) + ")";
    }
    if (bad.size() > kShown) text += " ほか " + std::to_string(bad.size() - kShown) + " 行";
    text += ". ほかの設定はそのまま使います. 次に設定を保存するとき, これらの行は消えます.";
    return text;
}

}  // namespace korvanel
