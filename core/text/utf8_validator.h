// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

namespace mirutona {

struct Utf8Check {
    bool valid = true;  // well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF)
    bool ascii = true;  // every byte below 0x80
};

Utf8Check check_utf8(std::string_view bytes);

// check_utf8 piece by piece: a character may be split between pieces.
// Thirty-two bytes at a time where the processor has AVX2, else byte by byte
// past runs of ASCII; both give the same answers.
class Utf8Validator {
public:
    // `vector`: false forces the byte-by-byte way, for tests.
    explicit Utf8Validator(bool vector = true);

    void feed(std::string_view piece);
    bool failed() const { return !state_.valid; } // already known not to be UTF-8
    Utf8Check finish();

    // On the way it looks for the bidi control characters (see bidi.h):
    // whether the bytes fed so far, as far as they are UTF-8, hold one.
    bool bidi() const { return bidi_; }
    // And for the full-width look-alikes ｛, ｝ and U+3000 (see fullwidth.h).
    bool fullwidth() const { return fullwidth_; }
    // Whether the bytes fed so far may hold one of those as code page 932
    // reads it (81 40, 81 6F, 81 70): false only when they surely do not.
    bool cp932_fullwidth() const { return cp932_wide_; }

private:
    void feed_bytes(std::string_view piece);
    void feed_blocks(std::string_view piece);
    void block(const unsigned char* p);

    bool vector_;
    Utf8Check state_;
    // Bytes by bytes: a character the last piece cut short.
    char pending_[4] = {};
    std::size_t pending_len_ = 0;
    // By blocks: the last block, whether it ended inside a character, and the
    // bytes of a block not yet whole.
    alignas(32) unsigned char prev_[32] = {};
    bool prev_incomplete_ = false;
    bool bidi_ = false;
    bool fullwidth_ = false;
    bool cp932_wide_ = false;
    unsigned char tail_[32] = {};
    std::size_t tail_len_ = 0;
};

} // namespace mirutona
