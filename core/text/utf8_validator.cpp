// SPDX-License-Identifier: MIT
// Whether bytes are UTF-8, piece by piece, with AVX2 or AVX-512 where the processor has it.
#include "core/text/utf8_validator.h"

#include "core/text/bidi.h"
#include "core/text/fullwidth.h"
#include "core/text/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace mirutona {

namespace {

using utf8::classify;
using utf8::Seq;

#if defined(__x86_64__)

const bool has_avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

// The error classes of a pair of bytes, looked up by the nibbles of the first
// byte and the high nibble of the second: a pair is ill-formed when all three
// lookups share a class.
enum : std::uint8_t {
    too_short = 1 << 0,      // a lead byte then no continuation byte
    too_long = 1 << 1,       // a continuation byte after a complete character
    overlong_3 = 1 << 2,     // E0 80..9F
    too_large = 1 << 3,      // F4 90..BF, F5..FF
    surrogate = 1 << 4,      // ED A0..BF
    overlong_2 = 1 << 5,     // C0, C1
    too_large_1000 = 1 << 6, // F5..FF 80..8F
    overlong_4 = 1 << 6,     // F0 80..8F
    two_conts = 1 << 7,      // a continuation byte after a continuation byte: right only as a third or fourth byte
    carry = too_short | too_long | two_conts,
};

// Every 16-byte lookup table in both lanes.
__attribute__((target("avx2"))) __m256i lanes(const std::uint8_t (&table)[16])
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
}

constexpr std::uint8_t by_first_high[16] = {
    too_long, too_long, too_long, too_long, too_long, too_long, too_long, too_long, two_conts, two_conts, two_conts,
    two_conts, too_short | overlong_2, too_short, too_short | overlong_3 | surrogate,
    too_short | too_large | too_large_1000 | overlong_4};
constexpr std::uint8_t by_first_low[16] = {
    carry | overlong_3 | overlong_2 | overlong_4, carry | overlong_2, carry, carry, carry | too_large,
    carry | too_large | too_large_1000, carry | too_large | too_large_1000, carry | too_large | too_large_1000,
    carry | too_large | too_large_1000, carry | too_large | too_large_1000, carry | too_large | too_large_1000,
    carry | too_large | too_large_1000, carry | too_large | too_large_1000, carry | too_large | too_large_1000 | surrogate,
    carry | too_large | too_large_1000, carry | too_large | too_large_1000};
constexpr std::uint8_t by_second_high[16] = {
    too_short, too_short, too_short, too_short, too_short, too_short, too_short, too_short,
    too_long | overlong_2 | two_conts | overlong_3 | too_large_1000 | overlong_4,
    too_long | overlong_2 | two_conts | overlong_3 | too_large,
    too_long | overlong_2 | two_conts | surrogate | too_large, too_long | overlong_2 | two_conts | surrogate | too_large,
    too_short, too_short, too_short, too_short};
// Bytes that cannot end a block whole: a lead byte in the last three places that wants more.
constexpr std::uint8_t last_allowed[32] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                           255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0xEF, 0xDF, 0xBF};

// The bytes of v from `low` to `low + count`, and those that are `b`.
__attribute__((target("avx2"), always_inline)) inline __m256i within(__m256i v, int low, int count)
{
    const __m256i d = _mm256_sub_epi8(v, _mm256_set1_epi8(static_cast<char>(low)));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(static_cast<char>(count))), d);
}
__attribute__((target("avx2"), always_inline)) inline __m256i is(__m256i v, int b)
{
    return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(b)));
}

// Whole blocks of 32 bytes from p; returns how many bytes it took (a multiple
// of 32), less than n only when the bytes are no UTF-8.
__attribute__((target("avx2"))) std::size_t validate_blocks_avx2(const unsigned char* p, std::size_t n, unsigned char* prev_bytes,
                                                               bool& prev_incomplete, bool& ascii, bool& bidi, bool& fullwidth,
                                                               bool& cp932_wide)
{
    const __m256i first_high = lanes(by_first_high);
    const __m256i first_low = lanes(by_first_low);
    const __m256i second_high = lanes(by_second_high);
    const __m256i allowed = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(last_allowed));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    __m256i prev = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(prev_bytes));
    __m256i wide = _mm256_setzero_si256();
    __m256i wide_932 = _mm256_setzero_si256();
    const __m256i last_byte = _mm256_set_epi8(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        // Runs of ASCII, most of any source, sixty-four bytes at a time.
        if (!prev_incomplete) {
            while (i + 64 <= n) {
                const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
                const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
                if (_mm256_movemask_epi8(_mm256_or_si256(a, b)) != 0) break;
                prev = b;
                i += 64;
            }
            if (i + 32 > n) break;
        }
        const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        if (_mm256_movemask_epi8(input) == 0) {
            if (prev_incomplete) break;
            prev = input;
            continue;
        }
        ascii = false;
        const __m256i shifted = _mm256_permute2x128_si256(prev, input, 0x21);
        const __m256i prev1 = _mm256_alignr_epi8(input, shifted, 15);
        const __m256i prev2 = _mm256_alignr_epi8(input, shifted, 14);
        const __m256i prev3 = _mm256_alignr_epi8(input, shifted, 13);
        const __m256i special = _mm256_and_si256(
            _mm256_and_si256(_mm256_shuffle_epi8(first_high, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble)),
                             _mm256_shuffle_epi8(first_low, _mm256_and_si256(prev1, nibble))),
            _mm256_shuffle_epi8(second_high, _mm256_and_si256(_mm256_srli_epi16(input, 4), nibble)));
        // Third and fourth bytes must be continuation bytes, and only they may follow one.
        const __m256i third = _mm256_subs_epu8(prev2, _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
        const __m256i fourth = _mm256_subs_epu8(prev3, _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
        const __m256i must_continue = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
        const __m256i error = _mm256_xor_si256(must_continue, special);
        // What code page 932 would read as a full-width look-alike: 81 40,
        // 81 6F or 81 70, looked for before the block is found wrong, as it
        // was read as UTF-8 up to here (an ASCII block after this one is not
        // looked at: a last byte of 0x81 counts as one).
        wide_932 = _mm256_or_si256(wide_932, _mm256_and_si256(is(prev1, 0x81), _mm256_or_si256(_mm256_or_si256(is(input, 0x40), is(input, 0x6F)),
                                                                                                 is(input, 0x70))));
        wide_932 = _mm256_or_si256(wide_932, _mm256_and_si256(is(input, 0x81), last_byte));
        if (!_mm256_testz_si256(error, error)) break;
        // Bidi control characters: E2 80 8E..8F, E2 80 AA..AE, E2 81 A6..A9, D8 9C.
        const __m256i after_80 = _mm256_and_si256(is(prev1, 0x80), _mm256_or_si256(within(input, 0x8E, 1),
                                                                                   within(input, 0xAA, 4)));
        const __m256i after_81 = _mm256_and_si256(is(prev1, 0x81), within(input, 0xA6, 3));
        const __m256i control = _mm256_or_si256(_mm256_and_si256(is(prev2, 0xE2), _mm256_or_si256(after_80, after_81)),
                                                _mm256_and_si256(is(prev1, 0xD8), is(input, 0x9C)));
        if (!_mm256_testz_si256(control, control)) bidi = true;
        // Full-width look-alikes, EF BD 9B, EF BD 9D and E3 80 80, gathered
        // and looked at once after the blocks.
        wide = _mm256_or_si256(wide, _mm256_and_si256(_mm256_and_si256(is(prev2, 0xEF), is(prev1, 0xBD)),
                                                      _mm256_or_si256(is(input, 0x9B), is(input, 0x9D))));
        wide = _mm256_or_si256(wide, _mm256_and_si256(_mm256_and_si256(is(prev2, 0xE3), is(prev1, 0x80)), is(input, 0x80)));
        const __m256i beyond = _mm256_subs_epu8(input, allowed);
        prev_incomplete = !_mm256_testz_si256(beyond, beyond);
        prev = input;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(prev_bytes), prev);
    if (!_mm256_testz_si256(wide, wide)) fullwidth = true;
    if (!_mm256_testz_si256(wide_932, wide_932)) cp932_wide = true;
    return i;
}

const bool has_avx512 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512f") != 0;
}();

constexpr std::uint8_t last_allowed_64[64] = {
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0xEF, 0xDF, 0xBF};

__attribute__((target("avx512bw,avx512f"))) __m512i lanes512(const std::uint8_t (&table)[16])
{
    return _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
}

// The same as validate_blocks_avx2 sixty-four bytes a block, with AVX-512:
// whole blocks of 64 from p, the last 32 bytes before them in prev_bytes.
__attribute__((target("avx512bw,avx512f"))) std::size_t validate_blocks_avx512(const unsigned char* p, std::size_t n,
                                                                              unsigned char* prev_bytes, bool& prev_incomplete,
                                                                              bool& ascii, bool& bidi, bool& fullwidth,
                                                                              bool& cp932_wide)
{
    const __m512i first_high = lanes512(by_first_high);
    const __m512i first_low = lanes512(by_first_low);
    const __m512i second_high = lanes512(by_second_high);
    const __m512i allowed = _mm512_loadu_si512(last_allowed_64);
    const __m512i nibble = _mm512_set1_epi8(0x0F);
    // The bytes before a block in its last 16-byte lane, as the lanes before each of its own.
    const __m512i lane_before = _mm512_set_epi64(13, 12, 11, 10, 9, 8, 7, 6);
    const auto eq = [](__m512i v, int b) __attribute__((target("avx512bw,avx512f"))) {
        return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(b)));
    };
    const auto within = [](__m512i v, int low, int count) __attribute__((target("avx512bw,avx512f"))) {
        return _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(low))),
                                      _mm512_set1_epi8(static_cast<char>(count)));
    };
    const __m512i low = _mm512_maskz_loadu_epi64(0x0F, prev_bytes);
    __m512i prev = _mm512_maskz_shuffle_i64x2(0xFF, low, low, 0x40); // the 32 bytes as the upper half
    std::uint64_t wide = 0;
    std::uint64_t wide_932 = 0;
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i input = _mm512_loadu_si512(p + i);
        if (_mm512_movepi8_mask(input) == 0) { // ASCII
            if (prev_incomplete) break;
            prev = input;
            continue;
        }
        ascii = false;
        const __m512i shifted = _mm512_permutex2var_epi64(prev, lane_before, input);
        const __m512i prev1 = _mm512_alignr_epi8(input, shifted, 15);
        const __m512i prev2 = _mm512_alignr_epi8(input, shifted, 14);
        const __m512i prev3 = _mm512_alignr_epi8(input, shifted, 13);
        const __m512i special = _mm512_and_si512(
            _mm512_and_si512(_mm512_shuffle_epi8(first_high, _mm512_and_si512(_mm512_srli_epi16(prev1, 4), nibble)),
                             _mm512_shuffle_epi8(first_low, _mm512_and_si512(prev1, nibble))),
            _mm512_shuffle_epi8(second_high, _mm512_and_si512(_mm512_srli_epi16(input, 4), nibble)));
        const __m512i third = _mm512_subs_epu8(prev2, _mm512_set1_epi8(static_cast<char>(0xE0 - 0x80)));
        const __m512i fourth = _mm512_subs_epu8(prev3, _mm512_set1_epi8(static_cast<char>(0xF0 - 0x80)));
        const __m512i must_continue = _mm512_and_si512(_mm512_or_si512(third, fourth), _mm512_set1_epi8(static_cast<char>(0x80)));
        const __m512i error = _mm512_xor_si512(must_continue, special);
        wide_932 |= (eq(prev1, 0x81) & (eq(input, 0x40) | eq(input, 0x6F) | eq(input, 0x70))) | (eq(input, 0x81) >> 63);
        if (_mm512_test_epi8_mask(error, error) != 0) break;
        const std::uint64_t after_80 = eq(prev1, 0x80) & (within(input, 0x8E, 1) | within(input, 0xAA, 4));
        const std::uint64_t after_81 = eq(prev1, 0x81) & within(input, 0xA6, 3);
        if ((eq(prev2, 0xE2) & (after_80 | after_81)) | (eq(prev1, 0xD8) & eq(input, 0x9C))) bidi = true;
        wide |= (eq(prev2, 0xEF) & eq(prev1, 0xBD) & (eq(input, 0x9B) | eq(input, 0x9D)))
                | (eq(prev2, 0xE3) & eq(prev1, 0x80) & eq(input, 0x80));
        const __m512i beyond = _mm512_subs_epu8(input, allowed);
        prev_incomplete = _mm512_test_epi8_mask(beyond, beyond) != 0;
        prev = input;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(prev_bytes), _mm512_maskz_extracti64x4_epi64(0xF, prev, 1));
    if (wide) fullwidth = true;
    if (wide_932) cp932_wide = true;
    return i;
}

// Whole blocks of 32 bytes, sixty-four at a time where the processor has AVX-512.
std::size_t validate_blocks(const unsigned char* p, std::size_t n, unsigned char* prev_bytes, bool& prev_incomplete, bool& ascii,
                            bool& bidi, bool& fullwidth, bool& cp932_wide)
{
    std::size_t i = 0;
    if (has_avx512) {
        const std::size_t wide_blocks = n / 64 * 64;
        i = validate_blocks_avx512(p, wide_blocks, prev_bytes, prev_incomplete, ascii, bidi, fullwidth, cp932_wide);
        if (i != wide_blocks) return i;
    }
    return i + validate_blocks_avx2(p + i, n - i, prev_bytes, prev_incomplete, ascii, bidi, fullwidth, cp932_wide);
}

#else
const bool has_avx2 = false;
std::size_t validate_blocks(const unsigned char*, std::size_t, unsigned char*, bool&, bool&, bool&, bool&, bool&) { return 0; }
#endif

} // namespace
Utf8Validator::Utf8Validator(bool vector) : vector_(vector && has_avx2) {}

void Utf8Validator::feed(std::string_view s)
{
    if (!state_.valid) return;
    if (vector_) feed_blocks(s);
    else feed_bytes(s);
}

void Utf8Validator::feed_blocks(std::string_view s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    std::size_t n = s.size();
    if (tail_len_ > 0) {
        const std::size_t take = std::min(sizeof tail_ - tail_len_, n);
        std::memcpy(tail_ + tail_len_, p, take);
        tail_len_ += take;
        p += take;
        n -= take;
        if (tail_len_ < sizeof tail_) return;
        tail_len_ = 0;
        if (validate_blocks(tail_, sizeof tail_, prev_, prev_incomplete_, state_.ascii, bidi_, fullwidth_, cp932_wide_) != sizeof tail_) {
            state_.valid = false;
            return;
        }
    }
    const std::size_t whole = n / 32 * 32;
    if (validate_blocks(p, whole, prev_, prev_incomplete_, state_.ascii, bidi_, fullwidth_, cp932_wide_) != whole) {
        state_.valid = false;
        return;
    }
    tail_len_ = n - whole;
    std::memcpy(tail_, p + whole, tail_len_);
}

void Utf8Validator::feed_bytes(std::string_view s)
{
    // A whole character: one of the bidi control characters, or a full-width look-alike?
    // Byte by byte, any 0x81 counts as a code page 932 look-alike that may be.
    if (!cp932_wide_ && std::memchr(s.data(), 0x81, s.size())) cp932_wide_ = true;
    const auto look_at = [this](std::string_view bytes, std::size_t at, std::size_t len) {
        if (len >= 2 && !(bidi_ && fullwidth_)) {
            std::size_t ignored = 0;
            const char32_t c = decode_char(bytes, at, ignored);
            bidi_ = bidi_ || is_bidi_control(c);
            fullwidth_ = fullwidth_ || is_fullwidth_brace(c) || c == ideographic_space;
        }
    };
    std::size_t i = 0;
    // First finish a character that the previous piece cut short.
    while (pending_len_ > 0 && i < s.size() && state_.valid) {
        pending_[pending_len_++] = s[i++];
        std::size_t len = 0;
        switch (classify(std::string_view(pending_, pending_len_), 0, len)) {
        case Seq::complete:
            look_at(std::string_view(pending_, pending_len_), 0, len);
            pending_len_ = 0;
            break;
        case Seq::invalid:
            state_.valid = false;
            break;
        case Seq::incomplete:
            break;
        }
    }
    const std::size_t n = s.size();
    while (i < n && state_.valid) {
#ifdef __SSE2__
        // Runs of ASCII are skipped sixty-four bytes at a time, then sixteen.
        while (i + 64 <= n) {
            const auto* q = reinterpret_cast<const __m128i*>(s.data() + i);
            const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(q), _mm_loadu_si128(q + 1)),
                                             _mm_or_si128(_mm_loadu_si128(q + 2), _mm_loadu_si128(q + 3)));
            if (_mm_movemask_epi8(any) != 0) break;
            i += 64;
        }
        if (i + 16 <= n) {
            const auto high = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i))));
            if (high == 0) {
                i += 16;
                continue;
            }
            i += static_cast<std::size_t>(__builtin_ctz(high));
        }
#endif
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        state_.ascii = false;
        std::size_t len = 0;
        switch (classify(s, i, len)) {
        case Seq::complete:
            look_at(s, i, len);
            i += len;
            break;
        case Seq::incomplete: // at most three bytes: kept for the next piece
            pending_len_ = n - i;
            std::memcpy(pending_, s.data() + i, pending_len_);
            return;
        case Seq::invalid:
            state_.valid = false;
            break;
        }
    }
}

Utf8Check Utf8Validator::finish()
{
    if (vector_ && state_.valid) {
        // The last bytes as a block of their own, after which the text ends.
        if (tail_len_ > 0) {
            std::memset(tail_ + tail_len_, 0, sizeof tail_ - tail_len_);
            tail_len_ = 0;
            if (validate_blocks(tail_, sizeof tail_, prev_, prev_incomplete_, state_.ascii, bidi_, fullwidth_, cp932_wide_) != sizeof tail_)
                state_.valid = false;
        }
        if (prev_incomplete_) state_.valid = false;
        prev_incomplete_ = false;
    }
    Utf8Check result = state_;
    if (pending_len_ > 0) result.valid = false; // the text ended inside a character
    return result;
}

Utf8Check check_utf8(std::string_view bytes)
{
    Utf8Validator v;
    v.feed(bytes);
    return v.finish();
}

} // namespace mirutona
