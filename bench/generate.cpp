#include "generate.h"

#include <random>

namespace mirutona::bench {

std::string generate_c(std::size_t lines, std::size_t bytes, unsigned seed)
{
    static const char* const statements[] = {
        "int count = 0;",
        "total += values[i] * scale;",
        "printf(\"%d items\\n\", count);",
        "/* keep the old value for the next round */",
        "// 次の行から読み直す",
        "result = compute(a, b, (c + d) / 2);",
        "if (p == NULL) return -1;",
        "buffer[length++] = (char)c;",
        "const char *name = \"{} inside a string\";",
        "x = y * z; // a } in a comment",
    };
    std::mt19937 rng(seed);
    std::string out;
    out.reserve(bytes ? bytes + 4096 : lines * 32);
    std::size_t n = 0;
    int depth = 0;
    const auto line = [&](const std::string& text) {
        out.append(static_cast<std::size_t>(depth) * 4, ' ');
        out += text;
        out += '\n';
        ++n;
    };
    const auto done = [&] { return lines ? n >= lines : out.size() >= bytes; };
    while (!done() || depth > 0) {
        if (done()) { // close what is open, then stop
            --depth;
            line("}");
            continue;
        }
        const unsigned pick = rng() % 16;
        if (depth == 0) {
            line("static int function_" + std::to_string(n) + "(int a, int b)");
            line("{");
            ++depth;
        } else if (pick < 2 && depth < 6) {
            line("for (int i = 0; i < limit; i++) {");
            ++depth;
        } else if (pick < 4 && depth > 0) {
            --depth;
            line("}");
        } else if (pick == 4) {
            line("");
        } else {
            line(statements[rng() % (sizeof statements / sizeof *statements)]);
        }
        if (lines && n + static_cast<std::size_t>(depth) >= lines) {
            while (depth > 0) {
                --depth;
                line("}");
            }
        }
    }
    return out;
}

} // namespace mirutona::bench
