// SPDX-License-Identifier: MIT
#include "format_csv.h"

#include "core/text/utf8.h"

namespace mirutona {

Result<bool, ReadError> write_csv_file(OutputSink& out, int fd, const ScanRules& rules, const std::string* path)
{
    std::string prefix;
    if (path) {
        prefix = "\"";
        for (const char c : decode_utf8_lossy(*path).text) prefix += c == '"' ? std::string("\"\"") : std::string(1, c);
        prefix += "\",";
    }
    return write_csv(fd, out, rules, prefix);
}

} // namespace mirutona
