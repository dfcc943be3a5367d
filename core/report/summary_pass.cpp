// SPDX-License-Identifier: MIT
// The checker's first pass: balance, lines and bidi control characters.
#include "core/report/summary_pass.h"

#include <string_view>
#include <vector>

#include "core/check/reading_scan.h"
#include "core/report/source_pass.h"
#include "core/text/line_split.h"

namespace mirutona::source {

namespace {

// What the first pass keeps of one reading: how many braces it counts, the
// open ones with their places while they are few (most files that do not
// balance leave a brace or two open: then a report need not read the whole
// file again), and where it stopped.
class SummarySink {
public:
    static constexpr std::size_t most_places = std::size_t{1} << 16;

    void begin_piece(const char* data, std::uint64_t offset)
    {
        data_ = data;
        offset_ = offset;
    }

    // Open and close alike, without a branch on which.
    __attribute__((always_inline)) bool brace(std::int64_t line, const char* at, bool open)
    {
        ++ordinal_;
        const std::uint64_t offset = offset_ + static_cast<std::uint64_t>(at - data_);
        if (deep_) return deep_brace(line, offset, open);
        if (depth_ == places_.size()) places_.resize(places_.size() * 2);
        places_[depth_] = {ordinal_, line, offset}; // a '}' writes where nothing is held
        depth_ += open ? 1 : ~std::size_t{0};
        if (depth_ > most_places) [[unlikely]] {
            if (depth_ != ~std::size_t{0}) {
                go_deep();
                return true;
            }
            depth_ = 0;
            return stop(line, offset);
        }
        return true;
    }
    void open(std::int64_t line, const char* at) { brace(line, at, true); }
    bool close(std::int64_t line, const char* at) { return brace(line, at, false); }

    void finish(SourceSummary& s)
    {
        s.balance.stop_line = stop_line_;
        s.balance.stop_ordinal = stop_ordinal_;
        s.stop_offset = stop_offset_;
        if (deep_) {
            s.balance.open = std::move(deep_open_);
            return;
        }
        std::vector<BracePlace> places;
        places.reserve(depth_);
        for (std::size_t k = 0; k < depth_; ++k) {
            s.balance.open.push(places_[k].ordinal);
            places.push_back({places_[k].line, places_[k].offset});
        }
        s.open_places = std::move(places);
    }

private:
    struct Held {
        std::uint64_t ordinal;
        std::int64_t line;
        std::uint64_t offset;
    };

    bool stop(std::int64_t line, std::uint64_t offset)
    {
        stop_line_ = line;
        stop_ordinal_ = ordinal_;
        stop_offset_ = offset;
        return false;
    }

    // More braces open at once than places are kept for: from now on only
    // their ordinals, compactly.
    void go_deep()
    {
        deep_ = true;
        for (std::size_t k = 0; k < depth_; ++k) deep_open_.push(places_[k].ordinal);
        places_ = {};
        depth_ = 0;
    }

    bool deep_brace(std::int64_t line, std::uint64_t offset, bool open)
    {
        if (open) {
            deep_open_.push(ordinal_);
            return true;
        }
        if (deep_open_.empty()) return stop(line, offset);
        deep_open_.pop();
        return true;
    }

    const char* data_ = nullptr;
    std::uint64_t offset_ = 0;
    std::uint64_t ordinal_ = 0;
    std::vector<Held> places_ = std::vector<Held>(64);
    std::size_t depth_ = 0;
    bool deep_ = false;
    OpenBraces deep_open_;
    std::int64_t stop_line_ = 0;
    std::uint64_t stop_ordinal_ = 0;
    std::uint64_t stop_offset_ = 0;
};

// The first pass: balance, lines, bidi control characters.
class SummaryPass {
public:
    explicit SummaryPass(const ScanRules& rules)
        : rules_(rules)
        , scan_(rules.literals, rules.language, SummarySink{})
    {
    }

    void drop_utf8() { scan_.drop_utf8(); }
    void drop_cp932() { scan_.drop_cp932(); }
    void bidi_found(bool found) { bidi_ = found; }
    void fullwidth_found(bool found) { utf8_wide_ = found; }
    void cp932_fullwidth_found(bool found) { cp932_wide_ = found; }

    void piece(const Piece& p)
    {
        if (p.scan == 0) return;
        if (!scan_.stopped()) {
            scan_.piece(p);
            if (scan_.stopped()) {
                const std::size_t after = scan_.stop_index() + 1;
                breaks_after_stop_ += count_breaks(std::string_view(p.data + after, p.scan - after), '}');
            }
        } else {
            breaks_after_stop_ += count_breaks(std::string_view(p.data, p.scan), p.before);
        }
        last_ = p.data[p.scan - 1];
        any_ = true;
    }

    SourceSummary finish(const SourceEncoding& encoding)
    {
        SourceSummary s;
        s.rules = rules_;
        s.encoding = encoding;
        const std::int64_t breaks = scan_.stopped() ? scan_.stop_line() - 1 + static_cast<std::int64_t>(breaks_after_stop_)
                                                    : scan_.line() - 1;
        s.lines = any_ ? breaks + (is_break(last_) ? 0 : 1) : 0;
        scan_.left().finish(s);
        s.bidi = bidi_ && encoding.format.encoding == Encoding::utf8;
        // A code page 932 text that may hold one is searched again in the second pass.
        s.fullwidth = encoding.format.encoding == Encoding::utf8 ? utf8_wide_ : !encoding.ascii && cp932_wide_;
        return s;
    }

private:
    ScanRules rules_;
    ReadingScan<SummarySink> scan_;
    bool bidi_ = false;
    bool utf8_wide_ = false;  // a full-width look-alike in UTF-8
    bool cp932_wide_ = false; // maybe one in code page 932
    std::size_t breaks_after_stop_ = 0;
    char last_ = '\0';
    bool any_ = false;
};

} // namespace

Result<SourceSummary, ReadError> read_summary(int fd, const ScanRules& rules, std::size_t piece_size, bool beside)
{
    SummaryPass pass(rules);
    const auto encoding = run_first_pass(fd, rules, piece_size, pass, beside);
    if (!encoding) return fail(encoding.error());
    return pass.finish(encoding.value());
}

} // namespace mirutona::source
