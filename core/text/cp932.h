// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/text/utf8.h"

namespace mirutona {

// Code page 932 (Shift_JIS with the Windows extensions): decoded through a
// table made from the C library's iconv, encoded by iconv itself.
class Cp932Codec {
public:
    Cp932Codec();
    ~Cp932Codec();
    Cp932Codec(const Cp932Codec&) = delete;
    Cp932Codec& operator=(const Cp932Codec&) = delete;

    // A byte that starts no valid character becomes one U+FFFD and the byte
    // after it is read afresh, so a broken lead byte never hides a '{' or '}'.
    LossyText decode(std::string_view bytes);

    // The code page 932 bytes of well-formed UTF-8 text, or nothing when some
    // character has no code page 932 form that decodes back to that same character.
    std::optional<std::string> encode(std::string_view utf8);

private:
    std::optional<std::string> encode_raw(std::string_view utf8);

    void* from_utf8_; // iconv_t, kept opaque so that <iconv.h> stays out of the header
};

} // namespace mirutona
