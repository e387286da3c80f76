// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of a C++ program's start-up for bench/cli/startup-bench: linked as
// korvanel-cli is (the shared C++ runtime, bound at start), it reads nothing and prints
// its name's length through a std::string, so the runtime is loaded and used.
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    const std::string name = argc > 0 ? argv[0] : "";
    std::printf("%zu\n", name.size());
    return 0;
}
