#include "format_csv.h"

namespace mirutona {

Result<bool, ReadError> write_csv_file(OutputSink& out, int fd, const ScanRules& rules) { return write_csv(fd, out, rules); }

} // namespace mirutona
