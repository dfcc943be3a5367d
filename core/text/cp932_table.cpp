// SPDX-License-Identifier: MIT
#include "core/text/cp932_table.h"

#include <cerrno>
#include <mutex>
#include <vector>

#include <iconv.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/text/utf8.h"

namespace mirutona {

namespace {

const iconv_t no_iconv = reinterpret_cast<iconv_t>(-1);

enum class Outcome { character, incomplete, invalid };

// What iconv makes of exactly these bytes: one character, or not.
Outcome ask_iconv(iconv_t cd, const char* bytes, std::size_t n, char32_t& c)
{
    char in[2] = {bytes[0], n > 1 ? bytes[1] : '\0'};
    char out[8];
    char* ip = in;
    std::size_t in_left = n;
    char* op = out;
    std::size_t out_left = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const std::size_t rc = iconv(cd, &ip, &in_left, &op, &out_left);
    if (rc == static_cast<std::size_t>(-1)) return errno == EINVAL ? Outcome::incomplete : Outcome::invalid;
    if (in_left != 0) return Outcome::invalid;
    // One character of UTF-8 back; code page 932 maps to the Basic Multilingual Plane only.
    const auto* u = reinterpret_cast<const unsigned char*>(out);
    const std::size_t len = static_cast<std::size_t>(op - out);
    if (len == 1) c = u[0];
    else if (len == 2) c = (char32_t{u[0]} & 0x1F) << 6 | (u[1] & 0x3F);
    else if (len == 3) c = (char32_t{u[0]} & 0x0F) << 12 | (char32_t{u[1]} & 0x3F) << 6 | (u[2] & 0x3F);
    else return Outcome::invalid;
    return Outcome::character;
}

// Length of the run of ASCII bytes at the start of s[i, n).
std::size_t ascii_run(const char* s, std::size_t i, std::size_t n)
{
    const std::size_t from = i;
#ifdef __SSE2__
    for (; i + 16 <= n; i += 16) {
        const auto high = static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i))));
        if (high != 0) return i + static_cast<std::size_t>(__builtin_ctz(high)) - from;
    }
#endif
    while (i < n && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i - from;
}

} // namespace

const Cp932Table& Cp932Table::get()
{
    static std::once_flag once;
    static const Cp932Table* table = nullptr;
    std::call_once(once, [] { table = new Cp932Table(); });
    return *table;
}

Cp932Table::Cp932Table()
{
    const iconv_t cd = iconv_open("UTF-8", "CP932");
    int leads = 0;
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        char32_t c = 0;
        const Outcome o = cd == no_iconv ? (b < 0x80 ? (c = static_cast<char32_t>(b), Outcome::character) : Outcome::invalid)
                                         : ask_iconv(cd, &byte, 1, c);
        single_[b] = o == Outcome::character ? static_cast<std::int32_t>(c) : o == Outcome::incomplete ? lead : invalid;
        lead_index_[b] = o == Outcome::incomplete ? static_cast<std::int16_t>(leads++) : -1;
        can_trail_[b] = false;
    }
    pairs_ = new char16_t[static_cast<std::size_t>(leads) * 256]();
    for (int l = 0; l < 256; ++l) {
        if (lead_index_[l] < 0) continue;
        for (int t = 0; t < 256; ++t) {
            const char bytes[2] = {static_cast<char>(l), static_cast<char>(t)};
            char32_t c = 0;
            if (ask_iconv(cd, bytes, 2, c) == Outcome::character && c != 0 && c < 0x10000) {
                pairs_[static_cast<std::size_t>(lead_index_[l]) * 256 + static_cast<std::size_t>(t)] = static_cast<char16_t>(c);
                can_trail_[t] = true;
            }
        }
    }
    if (cd != no_iconv) iconv_close(cd);
}

std::size_t Cp932Table::char_length(std::string_view s, std::size_t i, bool last) const
{
    const auto b = static_cast<unsigned char>(s[i]);
    if (single_[b] != lead) return 1;
    if (i + 1 >= s.size()) return last ? 1 : 0;
    return pair(b, static_cast<unsigned char>(s[i + 1])) != 0 ? 2 : 1;
}

std::size_t decode_cp932(std::string_view bytes, bool last, std::string& out, bool* replaced)
{
    const Cp932Table& t = Cp932Table::get();
    const std::size_t n = bytes.size();
    out.reserve(out.size() + n + n / 2);
    std::size_t i = 0;
    while (i < n) {
        const std::size_t run = ascii_run(bytes.data(), i, n);
        out.append(bytes.data() + i, run);
        i += run;
        while (i < n && static_cast<unsigned char>(bytes[i]) >= 0x80) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            const std::int32_t single = t.single(b);
            if (single >= 0) {
                append_utf8(out, static_cast<char32_t>(single));
                ++i;
                continue;
            }
            if (single == Cp932Table::lead) {
                if (i + 1 == n && !last) return i; // the rest of the character is still to come
                const char32_t c = i + 1 < n ? t.pair(b, static_cast<unsigned char>(bytes[i + 1])) : 0;
                if (c != 0) {
                    append_utf8(out, c);
                    i += 2;
                    continue;
                }
            }
            out.append(replacement_char);
            if (replaced) *replaced = true;
            ++i;
        }
    }
    return n;
}

std::size_t cp932_char_start_before(const char* bytes, std::size_t n, std::size_t at)
{
    // A character ends at any byte below 0x80, lead bytes being above: no table needed.
    if (at == 0 || static_cast<unsigned char>(bytes[at - 1]) < 0x80) return at;
    // Nor after a byte below 0x40, which ends a character, no byte of that
    // range being a second byte: a space or a line break a little before.
    for (std::size_t back = 2; back <= 256 && back <= at; ++back) {
        if (static_cast<unsigned char>(bytes[at - back]) < 0x40) return at - back + 1;
    }
    const Cp932Table& t = Cp932Table::get();
    // Back to a byte that is no second byte, so a character starts there; then forward.
    std::size_t i = at;
    while (i > 0 && t.can_trail(static_cast<unsigned char>(bytes[i]))) --i;
    const std::string_view s(bytes, n);
    std::size_t start = i;
    while (i < at) {
        start = i;
        i += std::max<std::size_t>(1, t.char_length(s, i, true));
    }
    return i == at ? at : start;
}

bool Cp932SecondBytes::at(std::size_t i)
{
    const Cp932Table& t = Cp932Table::get();
    const unsigned char* u = start_;
    if (!t.is_lead(u[i - 1])) return false;
    // A character starts right after any byte that cannot start a two-byte
    // one (it ends a character, whatever it is), so only the lead bytes just
    // before i need walking through; or from the last place known.
    std::size_t k = i - 1;
    while (k > known_ && t.is_lead(u[k - 1])) --k;
    while (k < i) k += t.is_lead(u[k]) && t.pair(u[k], u[k + 1]) != 0 ? 2 : 1;
    known_ = k;
    return k == i + 1;
}

namespace {

#if defined(__x86_64__)
const bool has_avx2 = __builtin_cpu_supports("avx2");

// Bit k: bytes[k] is a '{' or '}' (or a '\' with `backslashes`) right after a
// byte of 0x81 or above, for the 64 bytes from `bytes` (bytes[-1] readable).
__attribute__((target("avx2"))) std::uint64_t after_high_avx2(const char* bytes, bool backslashes)
{
    const __m256i lbrace = _mm256_set1_epi8('{');
    const __m256i rbrace = _mm256_set1_epi8('}');
    const __m256i backslash = backslashes ? _mm256_set1_epi8('\\') : lbrace;
    const __m256i high = _mm256_set1_epi8(static_cast<char>(0x81));
    std::uint64_t out = 0;
    for (int half = 0; half < 2; ++half) {
        const char* p = bytes + 32 * half;
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i prev = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
        const __m256i wanted = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, lbrace), _mm256_cmpeq_epi8(v, rbrace)),
                                               _mm256_cmpeq_epi8(v, backslash));
        const __m256i prev_high = _mm256_cmpeq_epi8(_mm256_max_epu8(prev, high), prev); // prev >= 0x81
        out |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(wanted, prev_high))))
               << (32 * half);
    }
    return out;
}
#endif

} // namespace

void mask_trail_bytes(char* bytes, std::size_t n, bool backslashes)
{
    Cp932SecondBytes second(bytes);
    const auto resolve = [&](std::size_t i) {
        if (second.at(i)) bytes[i] = '\0';
    };
    std::size_t i = 1;
#if defined(__x86_64__)
    // Sixty-four bytes a step: the block's bytes are looked at before any of
    // them is masked, and the few that may be second bytes are walked to.
    if (has_avx2) {
        for (; i + 64 <= n; i += 64) {
            for (std::uint64_t hits = after_high_avx2(bytes + i, backslashes); hits != 0; hits &= hits - 1) {
                resolve(i + static_cast<std::size_t>(__builtin_ctzll(hits)));
            }
        }
    }
#endif
#ifdef __SSE2__
    // Only a '{', '}' or '\' right after a byte of 0x80 or above can be a second byte.
    const __m128i lbrace = _mm_set1_epi8('{');
    const __m128i rbrace = _mm_set1_epi8('}');
    const __m128i backslash = backslashes ? _mm_set1_epi8('\\') : lbrace;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i - 1));
        const __m128i wanted = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lbrace), _mm_cmpeq_epi8(v, rbrace)),
                                            _mm_cmpeq_epi8(v, backslash));
        auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(wanted, prev)));
        while (hits != 0) {
            resolve(i + static_cast<std::size_t>(__builtin_ctz(hits)));
            hits &= hits - 1;
        }
    }
#endif
    for (; i < n; ++i) {
        const char c = bytes[i];
        if (c == '{' || c == '}' || (backslashes && c == '\\')) resolve(i);
    }
}

} // namespace mirutona
