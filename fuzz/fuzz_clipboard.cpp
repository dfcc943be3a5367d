// SPDX-License-Identifier: MIT
// Clipboard text of any content splits into lines that come back unchanged
// through the clipboard text the window writes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/limits.h"
#include "core/text/line_split.h"
#include "core/text/text_write.h"
#include "core/text/utf8.h"

using namespace mirutona;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Clipboard text reaches the core as well-formed UTF-8.
    const std::string text = decode_utf8_lossy(std::string_view(reinterpret_cast<const char*>(data), size)).text;
    const auto lines = split_clipboard(text);
    if (!lines.ok()) {
        if (count_chars(text) <= static_cast<std::size_t>(max_clip_chars)) std::abort();
        return 0;
    }
    if (lines.value().size() > count_chars(text)) std::abort();
    const auto again = split_clipboard(clipboard_text(lines.value()));
    if (count_chars(text) + lines.value().size() + 1 <= static_cast<std::size_t>(max_clip_chars)
        && (!again.ok() || again.value() != lines.value()))
        std::abort();
    return 0;
}
