#include "file_check.h"

#include <vector>

#include "cp932.h"
#include "utf8.h"

namespace mirutona {

namespace {

// Reads the next piece into buffer[offset...]; 0 at the end.
Result<std::size_t, ReadError> next_piece(RegularFile& f, std::vector<char>& buffer, std::size_t offset)
{
    return f.read(buffer.data() + offset, buffer.size() - offset);
}

// Valid UTF-8, pure ASCII, or anything after a byte order mark: the text's
// ASCII characters, the only ones the scan looks at, are exactly its ASCII
// bytes (a broken UTF-8 sequence never takes in an ASCII byte), so the bytes
// are scanned as they are. Returns whether that holds for this file.
Result<bool, ReadError> scan_as_utf8(RegularFile& f, std::vector<char>& buffer, BraceStream& stream)
{
    Utf8Validator utf8;
    std::size_t have = 0;
    // The first piece holds at least the three bytes of a byte order mark, if the file has them.
    while (have < utf8_bom.size()) {
        const auto got = next_piece(f, buffer, have);
        if (!got) return fail(got.error());
        if (got.value() == 0) break;
        have += got.value();
    }
    std::string_view piece(buffer.data(), have);
    const bool bom = piece.starts_with(utf8_bom);
    if (bom) piece.remove_prefix(utf8_bom.size());
    while (!piece.empty()) {
        stream.feed(piece);
        if (!bom) {
            utf8.feed(piece);
            if (utf8.failed()) return false; // code page 932 after all
        }
        const auto got = next_piece(f, buffer, 0);
        if (!got) return fail(got.error());
        piece = std::string_view(buffer.data(), got.value());
    }
    const Utf8Check check = utf8.finish();
    return bom || check.ascii || check.valid;
}

Result<bool, ReadError> scan_as_cp932(RegularFile& f, std::vector<char>& buffer, BraceStream& stream)
{
    const auto rewound = f.rewind();
    if (!rewound) return fail(rewound.error());
    Cp932Codec codec;
    LossyText decoded;
    std::size_t carried = 0; // a lead byte whose trail byte had not been read yet
    while (true) {
        const auto got = next_piece(f, buffer, carried);
        if (!got) return fail(got.error());
        const bool last = got.value() == 0;
        const std::string_view piece(buffer.data(), carried + got.value());
        decoded.text.clear();
        const std::size_t used = codec.decode_piece(piece, last, decoded);
        stream.feed(decoded.text);
        if (last) return true;
        carried = piece.size() - used;
        for (std::size_t k = 0; k < carried; ++k) buffer[k] = piece[used + k];
    }
}

} // namespace

Result<Balance, ReadError> check_file(const std::string& path, std::size_t piece_size)
{
    auto file = RegularFile::open(path);
    if (!file) return fail(file.error());
    std::vector<char> buffer(std::max<std::size_t>(piece_size, 4));

    BraceStream as_utf8;
    const auto utf8 = scan_as_utf8(file.value(), buffer, as_utf8);
    if (!utf8) return fail(utf8.error());
    if (utf8.value()) return as_utf8.finish();

    BraceStream as_cp932;
    const auto cp932 = scan_as_cp932(file.value(), buffer, as_cp932);
    if (!cp932) return fail(cp932.error());
    return as_cp932.finish();
}

} // namespace mirutona
