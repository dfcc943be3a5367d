#include "utf8.h"

#include <cstdint>
#include <cstring>

namespace mirutona {

namespace {

constexpr std::uint64_t high_bits = 0x8080808080808080ULL;

// Length of the well-formed sequence starting at s[i], or 0 if there is none.
std::size_t sequence_length(std::string_view s, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    std::size_t need;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (b < 0x80) {
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) return 0;
        const unsigned char c = byte(i + k);
        if (c < lower || c > upper) return 0;
        lower = 0x80;
        upper = 0xBF;
    }
    return need + 1;
}

// How many bytes of the ill-formed sequence at s[i] form one maximal subpart:
// the lead byte plus the continuation bytes that were still acceptable.
std::size_t maximal_subpart(std::string_view s, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    std::size_t need;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;
    } else {
        return 1;
    }
    std::size_t k = 1;
    for (; k <= need && i + k < s.size(); ++k) {
        const unsigned char c = byte(i + k);
        if (c < lower || c > upper) break;
        lower = 0x80;
        upper = 0xBF;
    }
    return k;
}

} // namespace

Utf8Check check_utf8(std::string_view s)
{
    Utf8Check result;
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        if (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, s.data() + i, 8);
            if ((word & high_bits) == 0) {
                i += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        result.ascii = false;
        const std::size_t len = sequence_length(s, i);
        if (len == 0) {
            result.valid = false;
            return result;
        }
        i += len;
    }
    return result;
}

LossyText decode_utf8_lossy(std::string_view s)
{
    LossyText out;
    out.text.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t len = sequence_length(s, i);
        if (len > 0) {
            out.text.append(s.substr(i, len));
            i += len;
        } else {
            out.text.append(replacement_char);
            out.replaced = true;
            i += maximal_subpart(s, i);
        }
    }
    return out;
}

std::size_t count_chars(std::string_view utf8)
{
    std::size_t n = 0;
    for (const char c : utf8) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    }
    return n;
}

} // namespace mirutona
