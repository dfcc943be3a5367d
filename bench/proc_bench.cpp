// Runs a command several times and prints its median wall time and its peak
// resident memory: proc_bench RUNS COMMAND [ARG...]. Standard output goes to /dev/null.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: proc_bench RUNS COMMAND [ARG...]\n", stderr);
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    std::vector<double> times;
    long peak_kb = 0;
    for (int r = 0; r < runs; ++r) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const auto start = std::chrono::steady_clock::now();
        pid_t pid;
        if (posix_spawnp(&pid, argv[2], &actions, nullptr, argv + 2, environ) != 0) {
            std::perror("posix_spawnp");
            return 2;
        }
        int status = 0;
        struct rusage usage {};
        wait4(pid, &status, 0, &usage);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        peak_kb = std::max(peak_kb, usage.ru_maxrss);
        posix_spawn_file_actions_destroy(&actions);
        if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
            std::fprintf(stderr, "proc_bench: %s failed\n", argv[2]);
            return 2;
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("%.1f %ld\n", times[times.size() / 2], peak_kb);
    return 0;
}
