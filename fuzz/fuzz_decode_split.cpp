// SPDX-License-Identifier: MIT
// Any bytes decode into lines without a crash; a cleanly decoded text writes
// back to exactly its bytes, apart from line breaks (every line then ends in CR LF).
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

    const auto written = encode_for_file(lines, decoded.format);
    if (!decoded.format.writable) {
        if (written.ok()) std::abort();
        return 0;
    }
    if (!written.ok()) std::abort();
    std::string expected = decoded.format.bom ? std::string(utf8_bom) : std::string();
    LineCursor cursor(raw);
    std::string_view line;
    while (cursor.next(line)) {
        expected.append(line);
        expected.append("\r\n");
    }
    if (written.value() != expected) std::abort();
    return 0;
}
