// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "core/result.h"
#include "core/text/source_lines.h"
#include "core/text/text_format.h"

namespace mirutona {

struct EncodeError {
    enum class Code {
        not_writable, // the file's bytes could not be decoded exactly when it was read
        unencodable,  // a character of `line` has no form in the file's encoding
    };
    Code code;
    int line = 0;
};

// The bytes of the text for its file: every line followed by the file's line
// break (none after a last line that had none and is not empty), in the encoding it was read
// in, a UTF-8 byte order mark kept. Never substitutes a character.
Result<std::string, EncodeError> encode_for_file(const SourceLines& lines, const TextFormat& format);

// Clipboard text (UTF-8): every line followed by CR LF.
std::string clipboard_text(const SourceLines& lines);

} // namespace mirutona
