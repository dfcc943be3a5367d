// SPDX-License-Identifier: MIT
#include "core/text/text_write.h"

#include "core/text/cp932.h"
#include "core/text/utf8.h"

namespace mirutona {

namespace {

constexpr std::string_view crlf = "\r\n";

} // namespace

Result<std::string, EncodeError> encode_for_file(const SourceLines& lines, const TextFormat& format)
{
    if (!format.writable) return fail(EncodeError{EncodeError::Code::not_writable, 0});
    std::string out;
    if (format.encoding == Encoding::utf8) {
        if (format.bom) out.append(utf8_bom);
        for (const std::string_view line : lines) {
            out.append(line);
            out.append(crlf);
        }
        return out;
    }
    Cp932Codec codec;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto bytes = codec.encode(lines[i]);
        if (!bytes) return fail(EncodeError{EncodeError::Code::unencodable, static_cast<int>(i + 1)});
        out.append(*bytes);
        out.append(crlf);
    }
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
