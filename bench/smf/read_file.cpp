// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up baseline: a plain C++ program that reads a file (std::ifstream into a
// vector) and prints its size. korvanel-cli's start-up is measured beside it.
//
//   read_file FILE
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) return 2;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::printf("%zu\n", bytes.size());
    return 0;
}
