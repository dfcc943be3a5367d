// SPDX-License-Identifier: MIT
#include "core/check/brace_scan.h"

#include <cstddef>

#include "core/check/brace_sinks.h"
#include "core/check/scan_bytes.h"

namespace mirutona {

namespace {

// Keeps every record and pairs them with a stack of the open ones.
class RecordSink {
public:
    void open(std::int64_t line, const char*)
    {
        open_.push_back(recs_.size());
        recs_.push_back({'{', static_cast<int>(line), 0});
    }
    bool close(std::int64_t line, const char*)
    {
        recs_.push_back({'}', static_cast<int>(line), 0});
        if (open_.empty()) return false;
        brace_rec& partner = recs_[open_.back()];
        open_.pop_back();
        recs_.back().pair = partner.pos;
        partner.pair = static_cast<int>(line);
        return true;
    }
    std::vector<brace_rec> take() { return std::move(recs_); }

private:
    std::vector<brace_rec> recs_;
    std::vector<std::size_t> open_;
};

} // namespace

ScanResult scan_lines(const SourceLines& lines, const std::function<void(int)>& before_line)
{
    ScanResult result;
    RecordSink sink;
    scan::ScanState s;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        s.line = static_cast<std::int64_t>(k + 1);
        s.line_ok = true;
        if (before_line) before_line(static_cast<int>(s.line));
        if (!scan::scan_bytes<false>(lines[k].data(), lines[k].size(), lines[k].size(), '\0', s, sink)) {
            result.stop_line = static_cast<int>(s.line);
            break;
        }
    }
    result.brace_list = sink.take();
    return result;
}

ScanResult scan_text(std::string_view text)
{
    ScanResult result;
    RecordSink sink;
    scan::ScanState s;
    if (!scan::scan_bytes<true>(text.data(), text.size(), text.size(), '\0', s, sink)) result.stop_line = static_cast<int>(s.line);
    result.brace_list = sink.take();
    return result;
}

Balance balance_of(const ScanResult& scan)
{
    Balance balance;
    balance.stop_line = scan.stop_line;
    for (const brace_rec& rec : scan.brace_list) {
        if (rec.pair == 0) balance.unmatched.push_back({rec.brace, rec.pos});
    }
    return balance;
}

TextBalance check_text(std::string_view text, std::int64_t first_line)
{
    BalanceSink sink;
    scan::WindowScanner<BalanceSink> scanner(sink, first_line);
    scanner.feed(text.data(), text.size(), text.size(), '\0');
    TextBalance balance;
    balance.stop_line = sink.stop_line;
    balance.stop_ordinal = sink.stop_ordinal;
    balance.open = std::move(sink.open_braces);
    return balance;
}

} // namespace mirutona
