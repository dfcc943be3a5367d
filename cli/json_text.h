// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace mirutona {

// Appends s as a JSON string, quotes included. Bytes that are not UTF-8 become U+FFFD.
void append_json_string(std::string& out, std::string_view s);

} // namespace mirutona
