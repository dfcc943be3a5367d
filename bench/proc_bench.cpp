// SPDX-License-Identifier: MIT
// Runs commands several times and prints their median wall times, median CPU
// times (user + system) and peak resident memory. Standard output goes to
// /dev/null.
//   proc_bench RUNS COMMAND [ARG...]
//       prints: MEDIAN_MS PEAK_KB CPU_MS
//   proc_bench RUNS COMMAND [ARG...] -- FLOOR [ARG...]
//       runs the two one after the other, pair by pair, and prints:
//       MEDIAN_MS PEAK_KB FLOOR_MEDIAN_MS MEDIAN_OF_RATIOS CPU_MS FLOOR_CPU_MS MEDIAN_OF_CPU_RATIOS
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
double run(char** argv, long& peak_kb, double& cpu_ms)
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
    const auto ms_of = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    cpu_ms = ms_of(usage.ru_utime) + ms_of(usage.ru_stime);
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
    std::vector<double> cpus;
    std::vector<double> floor_cpus;
    std::vector<double> cpu_ratios;
    long peak_kb = 0;
    long floor_peak_kb = 0;
    for (int r = 0; r < runs; ++r) {
        double cpu = 0;
        const double ms = run(command, peak_kb, cpu);
        if (ms < 0) return 2;
        times.push_back(ms);
        cpus.push_back(cpu);
        if (floor) {
            double floor_cpu = 0;
            const double f = run(floor, floor_peak_kb, floor_cpu);
            if (f < 0) return 2;
            floor_times.push_back(f);
            ratios.push_back(ms / f);
            floor_cpus.push_back(floor_cpu);
            cpu_ratios.push_back(floor_cpu > 0 ? cpu / floor_cpu : 0);
        }
    }
    if (floor)
        std::printf("%.1f %ld %.1f %.2f %.1f %.1f %.2f\n", median(times), peak_kb, median(floor_times), median(ratios), median(cpus),
                    median(floor_cpus), median(cpu_ratios));
    else std::printf("%.1f %ld %.1f\n", median(times), peak_kb, median(cpus));
    return 0;
}
