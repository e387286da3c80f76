// SPDX-License-Identifier: GPL-3.0-or-later
// Times one whole process started with a long list of names, as a program that has the
// names already (xargs, find -exec, a build tool) starts it, with no shell between: the
// argument @NAMES stands for every line of NAMES (one name a line). The program's output
// goes to /dev/null; prints the wall time from the start to the end of its wait, in
// seconds, and its exit status.
//   spawn_time NAMES PROGRAM [ARG... @NAMES ARG...]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: spawn_time NAMES PROGRAM [ARG... @NAMES ARG...]\n");
        return 2;
    }
    std::vector<std::string> names;
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "spawn_time: cannot read %s\n", argv[1]);
        return 2;
    }
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) names.push_back(std::move(line));
    std::vector<char*> args;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "@NAMES") {
            for (std::string& name : names) args.push_back(name.data());
        } else {
            args.push_back(argv[i]);
        }
    }
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int failed = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    int status = 0;
    if (!failed) ::waitpid(child, &status, 0);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        std::fprintf(stderr, "spawn_time: cannot start %s\n", args[0]);
        return 2;
    }
    std::printf("%.6f %d\n", took.count(), WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 0;
}
