#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "source_lines.h"

namespace mirutona {

// One brace found outside comments.
struct brace_rec {
    char brace; // '{' or '}'
    int pos;    // the line it stands on
    int pair;   // the partner's line; 0 while it has none
};

struct ScanResult {
    std::vector<brace_rec> brace_list; // in the order the braces occur
    int stop_line = 0;                 // the line of a '}' that found no partner; 0 if none
};

// A brace still without partner when a scan ended.
struct Unmatched {
    char brace;
    int line;
    bool operator==(const Unmatched&) const = default;
};

// What a report needs: where the scan stopped and which braces stayed open, in order.
struct Balance {
    int stop_line = 0;
    std::vector<Unmatched> unmatched;
    bool balanced() const { return stop_line == 0 && unmatched.empty(); }
};

// Scans the lines for braces outside // and /* */ comments and pairs every '}'
// with the innermost '{' still open; stops at the first '}' without partner.
// before_line(i) runs before line i is scanned.
ScanResult scan_lines(const SourceLines& lines, const std::function<void(int)>& before_line = {});

// The same scan over a whole text with its line breaks (CR LF, CR or LF), in one pass.
ScanResult scan_text(std::string_view text);

// The same scan, keeping only the braces still open: memory grows with the
// nesting depth, not with the number of braces.
Balance check_text(std::string_view text);

// check_text for a text that comes in pieces, split anywhere (even inside a
// CR LF pair or a comment marker).
class BraceStream {
public:
    BraceStream();
    ~BraceStream();
    BraceStream(const BraceStream&) = delete;
    BraceStream& operator=(const BraceStream&) = delete;

    // Returns false once the scan has stopped: the rest of the text cannot change the result.
    bool feed(std::string_view piece);
    Balance finish();

private:
    struct State;
    bool stop();

    std::unique_ptr<State> state_;
    bool stopped_ = false;
    int stop_line_ = 0;
    bool holding_ = false; // the last byte of a piece waits for the next piece
    char held_ = '\0';
    char before_held_ = '\0';
};

Balance balance_of(const ScanResult& scan);

} // namespace mirutona
