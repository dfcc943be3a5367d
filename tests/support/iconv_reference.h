// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirutona::test {

// Code page 932 decoded the slow way, asking iconv about every character on
// its own: a byte that iconv takes alone, else a pair it takes, else U+FFFD
// and the next byte afresh.
struct IconvDecoded {
    std::string text;                // UTF-8
    std::vector<std::size_t> starts; // where each character starts in the bytes
    bool replaced = false;
};
IconvDecoded iconv_decode_cp932(std::string_view bytes);

// Bytes in code page 932 for UTF-8 text whose every character has a form there.
std::string iconv_encode_cp932(const std::string& utf8);

} // namespace mirutona::test
