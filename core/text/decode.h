// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "core/text/text_format.h"

namespace mirutona {

struct DecodedText {
    std::string text; // UTF-8
    TextFormat format;
};

// Turns a file's bytes into UTF-8 text and remembers how to write it back:
// a UTF-8 byte order mark means UTF-8; otherwise bytes that are valid UTF-8 and
// not pure ASCII are UTF-8; everything else is code page 932. Bytes that cannot
// be decoded become U+FFFD and the text is marked as not writable. Takes the
// bytes by value so that text needing no conversion is never copied.
DecodedText decode_bytes(std::string bytes);

} // namespace mirutona
