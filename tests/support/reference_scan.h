#pragma once

#include <string>
#include <vector>

#include "core/brace_scan.h"

namespace mirutona::test {

// The brace scan done the slow, literal way: character by character with the
// two-character window, records with a "*" mark, and a backward search for
// the partner. The fast scanner must agree with it on every input.
ScanResult reference_scan(const std::vector<std::string>& lines);

} // namespace mirutona::test
