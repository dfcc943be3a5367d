// SPDX-License-Identifier: MIT
// Runs commands several times and prints their median wall times and peak
// resident memory. Standard output goes to /dev/null.
//   proc_bench RUNS COMMAND [ARG...]
//       prints: MEDIAN_MS PEAK_KB
//   proc_bench RUNS COMMAND [ARG...] -- FLOOR [ARG...]
//       runs the two one after the other, pair by pair, and prints:
//       MEDIAN_MS PEAK_KB FLOOR_MEDIAN_MS MEDIAN_OF_RATIOS
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// Runs one command; its wall time in ms, or a negative number when it failed.
double run(char** argv, long& peak_kb)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ) != 0) {
        std::perror("posix_spawnp");
        return -1;
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    peak_kb = std::max(peak_kb, usage.ru_maxrss);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        std::fprintf(stderr, "proc_bench: %s failed\n", argv[0]);
        return -1;
    }
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: proc_bench RUNS COMMAND [ARG...] [-- FLOOR [ARG...]]\n", stderr);
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    char** command = argv + 2;
    char** floor = nullptr;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            argv[i] = nullptr;
            floor = argv + i + 1;
            break;
        }
    }
    std::vector<double> times;
    std::vector<double> floor_times;
    std::vector<double> ratios;
    long peak_kb = 0;
    long floor_peak_kb = 0;
    for (int r = 0; r < runs; ++r) {
        const double ms = run(command, peak_kb);
        if (ms < 0) return 2;
        times.push_back(ms);
        if (floor) {
            const double f = run(floor, floor_peak_kb);
            if (f < 0) return 2;
            floor_times.push_back(f);
            ratios.push_back(ms / f);
        }
    }
    if (floor) std::printf("%.1f %ld %.1f %.2f\n", median(times), peak_kb, median(floor_times), median(ratios));
    else std::printf("%.1f %ld\n", median(times), peak_kb);
    return 0;
}
