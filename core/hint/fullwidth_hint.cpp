// SPDX-License-Identifier: MIT
// The note of a text whose lost brace is there, written full-width.
#include "core/hint/fullwidth_hint.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/hint/line_facts.h"
#include "core/text/position_tracker.h"

namespace mirutona {

namespace {

// Beyond this many look-alikes that could each be the brace, none is named.
constexpr std::size_t most_candidates = 64;

struct Candidate {
    std::int64_t line;
    std::size_t byte; // of the line, from 0
    char brace;
};

// Reads the braces that count, with each look-alike read as a brace of its
// own: its first byte becomes a '{' for the line reader (the other two are not
// ASCII, so comments and literals stay as they were) and the places where it
// counts one are the look-alikes that count.
class Reader {
public:
    explicit Reader(const ScanRules& rules) : lines_(rules) {}

    // Follows one line; false once too many look-alikes could be the brace,
    // once none can balance the text, or for a line beyond what the finder
    // reads.
    bool line(std::string_view text)
    {
        ++number_;
        // Most lines hold no look-alike: they are read as they are, not
        // copied (a line may be tens of megabytes long).
        bool any = false;
        for (std::size_t at = text.find("\xEF\xBD"); at != std::string_view::npos && at + 2 < text.size();
             at = text.find("\xEF\xBD", at + 1)) {
            const char kind = text[at + 2] == '\x9B' ? '{' : text[at + 2] == '\x9D' ? '}' : '\0';
            if (kind == '\0') continue;
            if (!any) {
                buffer_.assign(text);
                kinds_.assign(text.size(), '\0');
                any = true;
            }
            kinds_[at] = kind;
            buffer_[at] = '{';
        }
        if (!lines_.read(any ? std::string_view(buffer_) : text, facts_)) return false;
        for (const auto& [at, b] : *facts_.braces) {
            const char wide = any && at < kinds_.size() ? kinds_[at] : '\0';
            if (wide != '\0') {
                if (!look_alike(at, wide)) return false;
                continue;
            }
            depth_ += b == '{' ? 1 : -1;
            if (depth_ < 0) negative_ = true;
            lowest_ = std::min(lowest_, depth_);
            // A '}' written as ｝ before this point would have closed too much.
            if (depth_ < 1) closes_.clear();
        }
        // Two '}' too many: no one look-alike can balance the text (binary
        // input gets here within a few lines).
        return lowest_ >= -1;
    }

    // The look-alikes that, read as their brace, balance the text.
    const std::vector<Candidate>* balancing() const
    {
        if (depth_ == 1 && lowest_ >= 0) return &closes_;
        if (depth_ == -1 && lowest_ >= -1) return &opens_;
        return nullptr;
    }

private:
    bool look_alike(std::size_t at, char wide)
    {
        if (wide == '}') {
            // It may close what is open here and nothing may close too much after it.
            if (depth_ >= 1 && !negative_) closes_.push_back({number_, at, wide});
            return closes_.size() <= most_candidates;
        }
        // It may open only before the text closes too much.
        if (!negative_) opens_.push_back({number_, at, wide});
        return opens_.size() <= most_candidates;
    }

    hint::LineReader lines_;
    hint::LineFacts facts_;
    std::string buffer_;
    std::string kinds_; // the look-alike whose first byte is here, by byte of the line
    std::int64_t number_ = 0;
    std::int64_t depth_ = 0;
    std::int64_t lowest_ = 0;
    bool negative_ = false;
    std::vector<Candidate> closes_;
    std::vector<Candidate> opens_;
};

} // namespace

std::vector<BraceHint> find_hints_with_fullwidth(const ScanRules& rules, const ReadHintLines& read)
{
    Reader reader(rules);
    bool crowded = false;
    const bool read_all = read([&](std::string_view text) {
        if (!reader.line(text)) crowded = true;
        return !crowded;
    });
    const std::vector<Candidate>* found = read_all && !crowded ? reader.balancing() : nullptr;
    if (!found || found->empty()) return find_brace_hints(rules, read);

    const Candidate* pick = &found->front();
    if (found->size() > 1) {
        const auto indentation = find_brace_hint(rules, read);
        if (!indentation) return {};
        for (const Candidate& c : *found) {
            if (std::llabs(c.line - indentation->line) < std::llabs(pick->line - indentation->line)) pick = &c;
        }
    }
    BraceHint hint{pick->brace, pick->line, HintSpot::fullwidth, {}};
    std::int64_t n = 0;
    read([&](std::string_view text) {
        if (++n < pick->line) return true;
        hint.at = position_in_line(text, n, pick->byte);
        return false;
    });
    return {hint};
}

} // namespace mirutona
