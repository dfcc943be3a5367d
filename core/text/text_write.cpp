// SPDX-License-Identifier: MIT
#include "core/text/text_write.h"

#include "core/text/cp932.h"
#include "core/text/utf8.h"

namespace mirutona {

namespace {

constexpr std::string_view crlf = "\r\n";

std::string_view break_bytes(LineBreak b)
{
    switch (b) {
    case LineBreak::lf:
        return "\n";
    case LineBreak::cr:
        return "\r";
    case LineBreak::crlf:
        break;
    }
    return crlf;
}

} // namespace

Result<std::string, EncodeError> encode_for_file(const SourceLines& lines, const TextFormat& format)
{
    if (!format.writable) return fail(EncodeError{EncodeError::Code::not_writable, 0});
    const std::string_view line_break = break_bytes(format.line_break);
    std::string out;
    if (format.encoding == Encoding::utf8) {
        if (format.bom) out.append(utf8_bom);
        for (const std::string_view line : lines) {
            out.append(line);
            out.append(line_break);
        }
    } else {
        Cp932Codec codec;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto bytes = codec.encode(lines[i]);
            if (!bytes) return fail(EncodeError{EncodeError::Code::unencodable, static_cast<int>(i + 1)});
            out.append(*bytes);
            out.append(line_break);
        }
    }
    // A last line that had no break gets none, unless it is now empty: without
    // its break it would be no line at all when the file is read again.
    if (!format.last_break && !lines.empty() && !lines[lines.size() - 1].empty()) out.resize(out.size() - line_break.size());
    return out;
}

std::string clipboard_text(const SourceLines& lines)
{
    std::size_t size = 0;
    for (const std::string_view line : lines) size += line.size() + crlf.size();
    std::string out;
    out.reserve(size);
    for (const std::string_view line : lines) {
        out.append(line);
        out.append(crlf);
    }
    return out;
}

} // namespace mirutona
