// SPDX-License-Identifier: MIT
#include "generate.h"

#include <iconv.h>

#include <iterator>
#include <random>

namespace mirutona::bench {

namespace {

// Statements of ordinary C code, in UTF-8.
const char* const c_statements[] = {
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

// Statements of Japanese C code, as UTF-8 to be turned into Shift_JIS.
const char* const sjis_statements[] = {
        "int count = 0; /* 件数を数える */",
        "// 表示用のバッファを確保する（ソース行ごと）",
        "printf(\"ボタンを押してください\\n\");",
        "/* マクロ展開の前に構文表を作る */",
        "result = compute(a, b); // 計算結果を保存",
        "const char *label = \"ソフトウェア能力表\";",
        "total += values[i] * scale;",
        "if (p == NULL) return -1; // 予定外の値",
        "buffer[length++] = (char)c;",
};

std::string generate(const char* const* statements, std::size_t statement_count, std::size_t lines, std::size_t bytes,
                     unsigned seed)
{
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
            line(statements[rng() % statement_count]);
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

} // namespace

std::string generate_c(std::size_t lines, std::size_t bytes, unsigned seed)
{
    return generate(c_statements, std::size(c_statements), lines, bytes, seed);
}

std::string generate_sjis(std::size_t bytes, unsigned seed)
{
    const auto encode = [](const std::string& utf8) {
        iconv_t cd = iconv_open("CP932", "UTF-8");
        std::string out(utf8.size(), '\0');
        char* in = const_cast<char*>(utf8.data());
        std::size_t in_left = utf8.size();
        char* op = out.data();
        std::size_t out_left = out.size();
        iconv(cd, &in, &in_left, &op, &out_left);
        iconv_close(cd);
        out.resize(out.size() - out_left);
        return out;
    };
    // Shift_JIS is shorter than UTF-8 for Japanese text; a sample tells by how much.
    const std::size_t sample = 1 << 20;
    const double ratio = static_cast<double>(encode(generate(sjis_statements, std::size(sjis_statements), 0, sample, seed)).size()) / sample;
    return encode(generate(sjis_statements, std::size(sjis_statements), 0, static_cast<std::size_t>(static_cast<double>(bytes) / ratio), seed));
}

std::string generate_binary(std::size_t bytes, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string out(bytes, '\0');
    for (char& c : out) c = static_cast<char>(rng());
    return out;
}

} // namespace mirutona::bench
