// SPDX-License-Identifier: MIT
#include "core/report/csv.h"

#include "core/check/check_results.h"
#include "core/text/cp932.h"
#include "core/text/utf8.h"

namespace mirutona {

namespace {

void append_quoted(std::string& out, std::string_view field)
{
    out += '"';
    for (const char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

} // namespace

void append_csv_record(std::string& out, int number, std::string_view summary, std::string_view line)
{
    out += std::to_string(number);
    out += ',';
    append_quoted(out, summary);
    out += ',';
    append_quoted(out, line);
    out += "\r\n";
}

std::string csv_text(const SourceLines& lines, const CheckResults* results)
{
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int r = static_cast<int>(i + 1);
        append_csv_record(out, r, results ? results->brace_info(r) : std::string(), lines[i]);
    }
    return out;
}

std::string csv_file_bytes(const SourceLines& lines, const CheckResults* results)
{
    std::string text = csv_text(lines, results);
    Cp932Codec codec;
    if (auto bytes = codec.encode(text)) return std::move(*bytes);
    return std::string(utf8_bom) + text;
}

} // namespace mirutona
