// SPDX-License-Identifier: MIT
// Writes generated input for the benchmarks:
//   mirutona-gen lines N FILE    C source of N lines
//   mirutona-gen bytes N FILE    C source of N bytes
//   mirutona-gen sjis N FILE     Shift_JIS C source of N bytes
//   mirutona-gen sjis-crlf N FILE  the same with CR LF line ends
//   mirutona-gen sjis-dense N FILE  Shift_JIS with Japanese on most lines, CR LF
//   mirutona-gen binary N FILE   N random bytes
//   mirutona-gen braces N FILE   one line of N '{'
//   mirutona-gen tree COUNT DIR  COUNT C and Java files of real sizes, in folders of 100
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "generate.h"

namespace {

const char usage[] = "usage: mirutona-gen lines|bytes|sjis|sjis-crlf|sjis-dense|binary|braces N FILE | tree COUNT DIR\n";

bool write(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::size_t n = std::strtoull(argv[2], nullptr, 10);
    if (std::strcmp(argv[1], "lines") == 0) return write(argv[3], mirutona::bench::generate_c(n)) ? 0 : 1;
    if (std::strcmp(argv[1], "bytes") == 0) return write(argv[3], mirutona::bench::generate_c(0, n)) ? 0 : 1;
    if (std::strcmp(argv[1], "sjis") == 0) return write(argv[3], mirutona::bench::generate_sjis(n)) ? 0 : 1;
    if (std::strcmp(argv[1], "sjis-crlf") == 0) {
        std::string text;
        for (const char c : mirutona::bench::generate_sjis(n)) {
            if (c == '\n') text += '\r';
            text += c;
        }
        return write(argv[3], text) ? 0 : 1;
    }
    if (std::strcmp(argv[1], "sjis-dense") == 0) return write(argv[3], mirutona::bench::generate_sjis_dense(n)) ? 0 : 1;
    if (std::strcmp(argv[1], "binary") == 0) return write(argv[3], mirutona::bench::generate_binary(n)) ? 0 : 1;
    if (std::strcmp(argv[1], "braces") == 0) return write(argv[3], std::string(n, '{')) ? 0 : 1;
    if (std::strcmp(argv[1], "tree") == 0) {
        // Real-sized files: 50 to 800 lines, in folders of 100.
        for (std::size_t i = 0; i < n; ++i) {
            const std::string dir = std::string(argv[3]) + "/d" + std::to_string(i / 100);
            std::filesystem::create_directories(dir);
            const std::size_t lines = 50 + (i * 7919) % 751;
            const char* suffix = i % 4 == 3 ? ".java" : ".c"; // a quarter Java, by name
            if (!write(dir + "/f" + std::to_string(i) + suffix, mirutona::bench::generate_c(lines, 0, static_cast<unsigned>(i))))
                return 1;
        }
        return 0;
    }
    std::fputs(usage, stderr);
    return 2;
}
