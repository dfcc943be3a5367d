// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>

namespace mirutona {

// Makes room for n bytes in s before they are written. A buffer of many
// megabytes is asked to come in huge pages: faulting in a fresh buffer page
// by page is what reading or copying a 64 MiB text mostly costs.
void reserve_big(std::string& s, std::size_t n);

} // namespace mirutona
