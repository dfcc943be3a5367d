// SPDX-License-Identifier: MIT
// Writes core/char_width_table.inc: the characters that take no column or two
// columns on a terminal, as the C library's wcwidth says in the C.UTF-8 locale.
// Every other character takes one (a control character too, as gcc counts it).
// Usage: mirutona-gen-width > core/char_width_table.inc
#include <clocale>
#include <cstdio>
#include <wchar.h>

int main()
{
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) {
        std::fputs("mirutona-gen-width: the C.UTF-8 locale is missing\n", stderr);
        return 1;
    }
    std::puts("// SPDX-License-Identifier: MIT");
    std::puts("// Made by tools/gen_char_width.cpp from the C library's wcwidth; do not edit.");
    std::puts("// {first, last, columns} for every run of characters that does not take one column.");
    int run_width = 1;
    unsigned run_start = 0;
    for (unsigned c = 0; c <= 0x110000; ++c) {
        int w = c == 0x110000 ? 1 : ::wcwidth(static_cast<wchar_t>(c));
        if (w < 0) w = 1;
        if (w == run_width) continue;
        if (run_width != 1) std::printf("{0x%04X, 0x%04X, %d},\n", run_start, c - 1, run_width);
        run_width = w;
        run_start = c;
    }
    return 0;
}
