// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mirutona {

// What code page 932 makes of every byte and byte pair, asked of the C
// library's iconv once (a few milliseconds, the first time a process meets
// such a text), so that iconv stays the one authority on which pairs are
// characters while texts are read at memory speed.
//
// At each position: a byte that is a character by itself is one; a lead byte
// followed by a byte that makes a character with it is one; anything else is
// one U+FFFD and the next byte is read afresh.
class Cp932Table {
public:
    static const Cp932Table& get();

    static constexpr std::int32_t invalid = -1;
    static constexpr std::int32_t lead = -2;

    // The character of a single byte, or invalid, or lead.
    std::int32_t single(unsigned char b) const { return single_[b]; }
    // The character of a lead byte and the byte after it; 0 when they make none.
    char32_t pair(unsigned char lead_byte, unsigned char trail) const
    {
        return lead_index_[lead_byte] < 0 ? 0 : pairs_[static_cast<std::size_t>(lead_index_[lead_byte]) * 256 + trail];
    }
    bool is_lead(unsigned char b) const { return lead_index_[b] >= 0; }
    // Whether b ends some two-byte character; a byte that does not always starts one.
    bool can_trail(unsigned char b) const { return can_trail_[b]; }

    // Length of the character at s[i] (1 or 2); 0 when s ends inside a
    // character that more bytes could complete.
    std::size_t char_length(std::string_view s, std::size_t i, bool last) const;

private:
    Cp932Table();

    std::int32_t single_[256];
    std::int16_t lead_index_[256];
    bool can_trail_[256];
    char16_t* pairs_; // one row of 256 per lead byte
};

// Appends the UTF-8 text of `bytes` to `out`; returns how many bytes were
// used: all unless `last` is false and they end inside a character. Sets
// *replaced when some byte became U+FFFD.
std::size_t decode_cp932(std::string_view bytes, bool last, std::string& out, bool* replaced);

// Tells, of bytes that start at a character's start, whether the byte at a
// place is the second byte of a two-byte character. Places are asked in
// increasing order; each walk goes back no further than the last place known
// to start a character.
class Cp932SecondBytes {
public:
    explicit Cp932SecondBytes(const char* start = nullptr) : start_(reinterpret_cast<const unsigned char*>(start)) {}
    bool at(std::size_t i); // i > 0

private:
    const unsigned char* start_;
    std::size_t known_ = 0; // a character starts here
};

// The scan looks at ASCII bytes only; in code page 932 the second byte of a
// character can be '{' or '}' (or '\', which matters to a scan that reads
// literals). Overwrites those that are second bytes with a byte the scan
// ignores. `bytes` must start at a character's start; they may end inside one.
void mask_trail_bytes(char* bytes, std::size_t n, bool backslashes = false);

// A character start at or before `at` (at <= n), found without the table
// where it can be: right after the last byte below 0x40 in the 255 bytes
// before `at` (`at` itself after an ASCII byte), else the largest such
// start. `bytes` starts at one.
std::size_t cp932_char_start_before(const char* bytes, std::size_t n, std::size_t at);

} // namespace mirutona
