// SPDX-License-Identifier: MIT
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "checker.h"
#include "cli/lsp/server.h"
#include "core/version.h"
#include "options.h"

namespace {

// Descriptors 0 to 2 that the caller left closed are taken by /dev/null,
// opened the wrong way round, so that no file the checker opens lands on
// them and every read or write there fails as it would have. Returns whether
// standard input was open.
bool hold_standard_descriptors()
{
    bool stdin_open = true;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (fd == 0) stdin_open = false;
        const int held = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != fd) ::close(held);
    }
    return stdin_open;
}

// Writes the text to standard output; a failure is told on standard error.
int print(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return mirutona::exit_balanced;
    std::fprintf(stderr, "mirutona-check: cannot write the output: %s\n", std::strerror(errno));
    return mirutona::exit_trouble;
}

} // namespace

int main(int argc, char** argv)
{
    const bool stdin_open = hold_standard_descriptors();
    // A file size limit met while writing fails that write, which says so.
    std::signal(SIGXFSZ, SIG_IGN);
    auto command = mirutona::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    if (!command) {
        std::fprintf(stderr, "mirutona-check: %s\n%s", command.error().message.c_str(), mirutona::usage_text);
        return mirutona::exit_trouble;
    }
    switch (command.value().kind) {
    case mirutona::Command::Kind::help:
        return print(mirutona::usage_text);
    case mirutona::Command::Kind::version:
        return print(std::string("mirutona-check ") + mirutona::version + "\n");
    case mirutona::Command::Kind::lsp:
        return mirutona::lsp::run_language_server(command.value().options.ignore_literals);
    case mirutona::Command::Kind::check:
        break;
    }
    command.value().options.stdin_open = stdin_open;
    return mirutona::run_checker(command.value().options, stdout, stderr);
}
