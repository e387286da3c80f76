// SPDX-License-Identifier: GPL-3.0-or-later
// The whole-process baseline of bench/run-all: reads a file as korvanel-cli does
// (ReadFileBytes) and looks at every byte once in order, each step depending on the
// one before (a running FNV-1a hash), as any reader's state must; prints the hash. On
// a tiny file it is the start-up of a plain C++ program that reads a file.
//
//   byte_walk FILE
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "document/file_io.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: byte_walk FILE\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!korvanel::ReadFileBytes(argv[1], bytes, error)) {
        std::fprintf(stderr, "byte_walk: %s\n", error.c_str());
        return 2;
    }
    uint64_t hash = 14695981039346656037u;
    for (uint8_t b : bytes) hash = (hash ^ b) * 1099511628211u;
    std::printf("%016llx\n", static_cast<unsigned long long>(hash));
    return 0;
}
