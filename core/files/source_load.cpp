// SPDX-License-Identifier: MIT
#include "core/files/source_load.h"

#include "core/text/decode.h"
#include "core/files/file_read.h"
#include "core/limits.h"
#include "core/text/line_split.h"
#include "core/text/utf8.h"

namespace mirutona {

Result<LoadedText, LoadError> load_source_file(const std::string& path)
{
    FileIdentity file;
    auto bytes = read_regular_file(path, max_file_bytes, &file);
    if (!bytes) return fail(LoadError{LoadError::Kind::unreadable, bytes.error()});

    // Counted before decoding, so that a binary file is turned away quickly;
    // a byte order mark is no line of its own. CR and LF are never part of a
    // character, so the raw bytes have the decoded text's breaks.
    std::string_view text(bytes.value());
    if (text.starts_with(utf8_bom)) text.remove_prefix(utf8_bom.size());
    const LineBreaks breaks = count_line_breaks(text);
    const std::size_t lines = breaks.lines;
    if (lines == 0) return fail(LoadError{LoadError::Kind::empty});
    if (lines > static_cast<std::size_t>(max_lines)) return fail(LoadError{LoadError::Kind::too_many_lines, {}, lines});

    DecodedText decoded = decode_bytes(std::move(bytes).value());
    decoded.format.line_break = breaks.most_used();
    decoded.format.last_break = breaks.last_break;
    return LoadedText{split_lines(std::move(decoded.text)), decoded.format, file};
}

} // namespace mirutona
