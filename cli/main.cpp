#include <cstdio>
#include <string>
#include <vector>

#include "checker.h"
#include "core/version.h"
#include "options.h"

int main(int argc, char** argv)
{
    const auto command = mirutona::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    if (!command) {
        std::fprintf(stderr, "mirutona-check: %s\n%s", command.error().message.c_str(), mirutona::usage_text);
        return mirutona::exit_trouble;
    }
    switch (command.value().kind) {
    case mirutona::Command::Kind::help:
        std::fputs(mirutona::usage_text, stdout);
        return mirutona::exit_balanced;
    case mirutona::Command::Kind::version:
        std::printf("mirutona-check %s\n", mirutona::version);
        return mirutona::exit_balanced;
    case mirutona::Command::Kind::check:
        break;
    }
    return mirutona::run_checker(command.value().options, stdout, stderr);
}
