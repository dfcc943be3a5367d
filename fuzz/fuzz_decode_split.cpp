// SPDX-License-Identifier: MIT
// Any bytes decode into lines without a crash; a cleanly decoded text writes
// back to exactly its bytes, apart from the breaks of a text that mixes kinds
// (every line then ends in the kind most used).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/text/cp932.h"
#include "core/text/cp932_table.h"
#include "core/text/decode.h"
#include "core/text/line_split.h"
#include "core/text/text_write.h"
#include "core/text/utf8.h"

using namespace mirutona;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const DecodedText decoded = decode_bytes(bytes);
    const SourceLines lines = split_lines(decoded.text);
    std::string_view raw(bytes);
    if (decoded.format.bom) raw.remove_prefix(utf8_bom.size());
    if (lines.size() != count_lines(raw)) std::abort(); // line breaks are never part of a character

    // Code page 932 decoded in pieces, as the checker reads files, gives the same text.
    Cp932Codec codec;
    const LossyText whole = codec.decode(bytes);
    LossyText pieces;
    const std::size_t piece = size > 0 ? 1 + data[0] % 5 : 1;
    std::string carried;
    for (std::size_t at = 0; at < size; at += piece) {
        const std::string in = carried + bytes.substr(at, piece);
        const std::size_t used = decode_cp932(in, false, pieces.text, &pieces.replaced);
        carried = in.substr(used);
    }
    decode_cp932(carried, true, pieces.text, &pieces.replaced);
    if (pieces.text != whole.text || pieces.replaced != whole.replaced) std::abort();

    // Written back with the breaks it was read with, as the window loads files.
    const LineBreaks breaks = count_line_breaks(raw);
    if (breaks.lines != lines.size()) std::abort();
    TextFormat format = decoded.format;
    format.line_break = breaks.most_used();
    format.last_break = breaks.last_break;
    const auto written = encode_for_file(lines, format);
    if (!format.writable) {
        if (written.ok()) std::abort();
        return 0;
    }
    if (!written.ok()) std::abort();
    const std::string_view line_break = format.line_break == LineBreak::lf ? "\n" : format.line_break == LineBreak::cr ? "\r" : "\r\n";
    std::string expected = format.bom ? std::string(utf8_bom) : std::string();
    LineCursor cursor(raw);
    std::string_view line;
    std::string_view last;
    while (cursor.next(line)) {
        expected.append(line);
        expected.append(line_break);
        last = line;
    }
    if (!format.last_break && !last.empty()) expected.resize(expected.size() - line_break.size());
    if (written.value() != expected) std::abort();
    // A text with one kind of break comes back byte for byte.
    const int kinds = (breaks.crlf > 0) + (breaks.lf > 0) + (breaks.cr > 0);
    if (kinds <= 1 && written.value() != bytes) std::abort();
    return 0;
}
