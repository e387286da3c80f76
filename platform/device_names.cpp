// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/device_names.h"

#include <cctype>

namespace korvanel::midi {
namespace {

// Finds a device's position in a list of names, whether or not the ALSA address at the end still
// agrees. FindByName serves kept names; ResolveArgument builds on it for typed ones, trying digits
// as a position, then a whole name, then a unique beginning. Nothing is kept between calls, so a
// position holds only for the list it was found in.
bool AllDigits(const std::string& s, size_t from, size_t to)
{
    if (from >= to) return false;
    for (size_t i = from; i < to; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

bool StartsWith(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

std::string List(const std::vector<std::string>& names, const std::vector<size_t>& which)
{
    std::string text;
    for (size_t i : which) text += "\n  " + std::to_string(i) + ": " + names[i];
    return text;
}

std::vector<size_t> All(const std::vector<std::string>& names)
{
    std::vector<size_t> all(names.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    return all;
}

}  // namespace

std::string StableName(const std::string& name)
{
    // "USB MIDI 1 24:0" becomes "USB MIDI 1", while "Synth 2" has no colon after its last space
    // and stays whole.
    const size_t space = name.rfind(' ');
    if (space == std::string::npos) return name;
    const size_t colon = name.find(':', space);
    if (colon == std::string::npos || !AllDigits(name, space + 1, colon) || !AllDigits(name, colon + 1, name.size()))
        return name;
    return name.substr(0, space);
}

int FindByName(const std::vector<std::string>& names, const std::string& stored)
{
    if (stored.empty()) return -1;
    // The whole list is searched for the exact name first: with "Keys 20:0" and "Keys 24:0"
    // present, "Keys 24:0" gives 1, though both share the stable name "Keys". A stored "Keys 28:0"
    // gives 0, the first with that stable name.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == stored) return static_cast<int>(i);
    const std::string stable = StableName(stored);
    for (size_t i = 0; i < names.size(); ++i)
        if (StableName(names[i]) == stable) return static_cast<int>(i);
    return -1;
}

int ResolveArgument(const std::string& argument, const std::vector<std::string>& names, std::string& error)
{
    if (AllDigits(argument, 0, argument.size())) {
        // Five digits at most keep std::stoul within range, so it cannot throw. Digits that fit no
        // position end in the error and are never tried as a name.
        if (argument.size() < 6) {
            const unsigned long n = std::stoul(argument);
            if (n < names.size()) return static_cast<int>(n);
        }
        error = "there is no device " + argument +
                (names.empty() ? " (there are none)." : "; the devices are:" + List(names, All(names)));
        return -1;
    }
    // A full name wins before beginnings are compared, so "Piano" is not ambiguous beside "Piano
    // 2".
    const int exact = FindByName(names, argument);
    if (exact >= 0) return exact;
    std::vector<size_t> matches;
    // An empty argument would begin every name, so it is kept from matching.
    for (size_t i = 0; i < names.size(); ++i)
        if (!argument.empty() && (StartsWith(names[i], argument) || StartsWith(StableName(names[i]), argument)))
            matches.push_back(i);
    if (matches.size() == 1) return static_cast<int>(matches[0]);
    if (matches.empty()) {
        error = "no device is called \"" + argument + "\"" +
                (names.empty() ? " (there are none)." : "; the devices are:" + List(names, All(names)));
    } else {
        error = "\"" + argument + "\" names more than one device:" + List(names, matches);
    }
    return -1;
}

}  // namespace korvanel::midi
