// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mirutona {

inline constexpr std::string_view replacement_char = "\xEF\xBF\xBD"; // U+FFFD
inline constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";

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
    unsigned char tail_[32] = {};
    std::size_t tail_len_ = 0;
};

struct LossyText {
    std::string text;
    bool replaced = false; // at least one U+FFFD stands for bytes that could not be decoded
};

// Decodes UTF-8 the way browsers do: each maximal ill-formed subsequence becomes
// one U+FFFD and the byte that broke it is read afresh, so an ASCII byte is
// never swallowed by a broken sequence in front of it.
LossyText decode_utf8_lossy(std::string_view bytes);

// The character at s[i] and its length in bytes. An ill-formed sequence (or one
// cut short by the end of s) is U+FFFD, as long as its maximal ill-formed part.
char32_t decode_char(std::string_view s, std::size_t i, std::size_t& len);

// Where the character that covers s[at] starts, looking back at most three
// bytes; `at` itself when it is no continuation byte of a character.
std::size_t utf8_char_start_before(std::string_view s, std::size_t at);

// Number of characters (code points) in well-formed UTF-8.
std::size_t count_chars(std::string_view utf8);

} // namespace mirutona
