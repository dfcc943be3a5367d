// SPDX-License-Identifier: MIT
#include "formatter.h"

namespace mirutona {

const char* kind_name(Diagnostic::Kind kind)
{
    switch (kind) {
    case Diagnostic::Kind::unmatched_close:
        return "unmatched-closing-brace";
    case Diagnostic::Kind::unclosed:
        return "unclosed-brace";
    case Diagnostic::Kind::bidi_control:
        break;
    }
    return "bidi-control-character";
}

const char* severity_name(Diagnostic::Kind kind) { return kind == Diagnostic::Kind::bidi_control ? "warning" : "error"; }

std::int64_t column_in(const Diagnostic& d, ColumnUnit unit) { return unit == ColumnUnit::byte ? d.byte : d.column; }

const char* encoding_name(const SourceEncoding& e)
{
    if (e.ascii) return "ascii";
    if (e.format.encoding == Encoding::cp932) return "shift_jis";
    return e.format.bom ? "utf-8-bom" : "utf-8";
}

} // namespace mirutona
