// SPDX-License-Identifier: MIT
#include "generate.h"

#include <iconv.h>

#include <iterator>
#include <random>

#include "core/text/utf8.h"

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

template <class Statement>
std::string generate(const Statement& statement, std::size_t lines, std::size_t bytes, unsigned seed)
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
            line(statement(rng));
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

std::string generate(const char* const* statements, std::size_t statement_count, std::size_t lines, std::size_t bytes,
                     unsigned seed)
{
    return generate([&](std::mt19937& rng) { return std::string(statements[rng() % statement_count]); }, lines, bytes, seed);
}

// Common kanji, all in code page 932; with the kana they make the comments
// and strings of dense Japanese text.
const char kanji[] = "日本語文字列表示行数値計算結果保存件数確保構文展開前後読書取得設定変更削除追加検索置換開閉"
                     "入力出力画面選択範囲全体部分処理終了開始初期化関数変数定義宣言型配列要素番号名前場所位置"
                     "左右上下中外内容形式条件判定成功失敗警告注意記号括弧対応確認最新古新規作成編集";

std::u32string code_points(const char* utf8)
{
    std::u32string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
        char32_t c = *p < 0xE0 ? *p & 0x1F : *p < 0xF0 ? *p & 0x0F : *p & 0x07;
        const int more = *p < 0x80 ? 0 : *p < 0xE0 ? 1 : *p < 0xF0 ? 2 : 3;
        if (more == 0) c = *p;
        ++p;
        for (int k = 0; k < more; ++k) c = (c << 6) | (*p++ & 0x3F);
        out += c;
    }
    return out;
}

// 15 to 30 Japanese characters: hiragana, katakana and kanji.
std::string japanese(std::mt19937& rng)
{
    static const std::u32string kanji_points = code_points(kanji);
    std::string out;
    const unsigned n = 15 + rng() % 16;
    for (unsigned k = 0; k < n; ++k) {
        const unsigned kind = rng() % 10;
        if (kind < 4) append_utf8(out, kanji_points[rng() % kanji_points.size()]);
        else if (kind < 8) append_utf8(out, U'\u3041' + rng() % 83); // ぁ to ん
        else append_utf8(out, U'\u30A1' + rng() % 86); // ァ to ヶ
    }
    return out;
}

// Statements of which most carry a Japanese comment or string.
std::string dense_statement(std::mt19937& rng)
{
    static const char* const code[] = {"int count = 0;", "total += values[i] * scale;", "result = compute(a, b, (c + d) / 2);",
                                       "if (p == NULL) return -1;", "buffer[length++] = (char)c;"};
    const unsigned pick = rng() % 10;
    const std::string jp = pick < 8 ? japanese(rng) : std::string();
    switch (pick) {
    case 0:
    case 1:
        return std::string(code[rng() % std::size(code)]) + " // " + jp;
    case 2:
    case 3:
        return "/* " + jp + " */";
    case 4:
    case 5:
        return "printf(\"" + jp + "\\n\");";
    case 6:
        return "const char *label = \"" + jp + "\";";
    case 7:
        return "// " + jp;
    default:
        return code[rng() % std::size(code)];
    }
}

std::string to_cp932(const std::string& utf8)
{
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
}

} // namespace

std::string generate_c(std::size_t lines, std::size_t bytes, unsigned seed)
{
    return generate(c_statements, std::size(c_statements), lines, bytes, seed);
}

std::string generate_sjis(std::size_t bytes, unsigned seed)
{
    const auto encode = to_cp932;
    // Shift_JIS is shorter than UTF-8 for Japanese text; a sample tells by how much.
    const std::size_t sample = 1 << 20;
    const double ratio = static_cast<double>(encode(generate(sjis_statements, std::size(sjis_statements), 0, sample, seed)).size()) / sample;
    return encode(generate(sjis_statements, std::size(sjis_statements), 0, static_cast<std::size_t>(static_cast<double>(bytes) / ratio), seed));
}

std::string generate_sjis_dense(std::size_t bytes, unsigned seed)
{
    const auto text = [&](std::size_t utf8_bytes) { return to_cp932(generate(dense_statement, 0, utf8_bytes, seed)); };
    const std::size_t sample = 1 << 20;
    const double ratio = static_cast<double>(text(sample).size()) / sample;
    std::string out;
    const std::string lf = text(static_cast<std::size_t>(static_cast<double>(bytes) / ratio / 1.03));
    out.reserve(lf.size() + lf.size() / 16);
    for (const char c : lf) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string generate_binary(std::size_t bytes, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string out(bytes, '\0');
    for (char& c : out) c = static_cast<char>(rng());
    return out;
}

} // namespace mirutona::bench
