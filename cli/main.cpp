#include <cstdio>
#include <cstring>

#include "checker.h"

namespace {

const char usage[] =
    "usage: mirutona-check [--csv] FILE...\n"
    "Checks that the curly braces of C or Java sources balance.\n"
    "\n"
    "  (default)  print each problem as PATH:LINE: TEXT, or PATH: and the balanced text\n"
    "  --csv      print each file as CSV: line number, brace summary, line text\n"
    "  --help     print this help\n"
    "\n"
    "Exit status: 0 all balanced, 1 some file unbalanced, 2 some file could not be read.\n";

} // namespace

int main(int argc, char** argv)
{
    mirutona::CheckerOptions options;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!options_done && arg[0] == '-' && arg[1] != '\0') {
            if (std::strcmp(arg, "--") == 0) {
                options_done = true;
            } else if (std::strcmp(arg, "--csv") == 0) {
                options.csv = true;
            } else if (std::strcmp(arg, "--help") == 0) {
                std::fputs(usage, stdout);
                return mirutona::exit_balanced;
            } else {
                std::fprintf(stderr, "mirutona-check: unknown option: %s\n%s", arg, usage);
                return mirutona::exit_trouble;
            }
        } else {
            options.files.emplace_back(arg);
        }
    }
    if (options.files.empty()) {
        std::fputs(usage, stderr);
        return mirutona::exit_trouble;
    }
    return mirutona::check_files(options, stdout, stderr);
}
