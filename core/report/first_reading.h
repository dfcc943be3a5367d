// SPDX-License-Identifier: MIT
#pragma once

// How the first pass reads a file: its pieces in order, the byte order mark
// and the UTF-8 check, in the thread of the scan or in one of its own.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "core/check/scan_rules.h"
#include "core/files/file_read.h"
#include "core/files/piece_reader.h"
#include "core/result.h"
#include "core/text/utf8.h"
#include "core/text/utf8_validator.h"

namespace mirutona::source {

// Java read with its literals decodes Unicode escapes: pieces keep them whole.
inline bool whole_escapes(const ScanRules& rules) { return rules.literals && rules.language == Language::java; }

} // namespace mirutona::source
