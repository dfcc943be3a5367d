// SPDX-License-Identifier: MIT
// The checker's report pass: where the braces it found are, in order.
#include "core/report/report_pass.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "core/check/open_braces.h"
#include "core/report/fullwidth_finder.h"
#include "core/report/source_pass.h"
#include "core/text/bidi.h"
#include "core/text/fullwidth.h"
#include "core/text/position_tracker.h"
#include "core/text/utf8.h"

namespace mirutona::source {

namespace {

// The columns of characters on one line (`offsets` ascending, all on the line
// of the first), found from the start of that line; the line is not known.
Result<std::vector<TextPosition>, ReadError> positions_in_line(int fd, const SourceEncoding& encoding,
                                                                const std::vector<std::uint64_t>& offsets, std::size_t piece_size)
{
    std::uint64_t line_start = offsets.front();
    std::vector<char> buffer(std::size_t{1} << 16);
    while (line_start > encoding.text_start) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), line_start - encoding.text_start));
        const ssize_t got = ::pread(fd, buffer.data(), n, static_cast<off_t>(line_start - n));
        if (got < 0 && errno == EINTR) continue;
        if (got != static_cast<ssize_t>(n)) return read_error(got < 0 ? errno : EIO);
        std::size_t after_break = n;
        while (after_break > 0 && !is_break(buffer[after_break - 1])) --after_break;
        if (after_break > 0) {
            line_start = line_start - n + after_break;
            break;
        }
        line_start -= n;
    }
    PieceReader reader(fd, line_start, cut_for(encoding), piece_size);
    PositionTracker tracker(encoding.format.encoding);
    std::vector<TextPosition> out;
    Piece p;
    while (out.size() < offsets.size()) {
        const auto got = reader.next(p);
        if (!got) return fail(got.error());
        if (!got.value()) return read_error(EIO); // the file shrank
        tracker.begin(p.data, p.scan);
        while (out.size() < offsets.size() && offsets[out.size()] < p.offset + p.scan)
            out.push_back(tracker.at(p.data + (offsets[out.size()] - p.offset)));
        tracker.end();
    }
    return out;
}

// Puts a line's warnings after its errors: errors go out at once, the
// warnings of a line, in the order they were found, once a later line is reached.
class ProblemOrder {
public:
    explicit ProblemOrder(const std::function<void(const Diagnostic&)>& emit) : emit_(emit) {}

    void error(const Diagnostic& d)
    {
        if (!pending_.empty() && pending_.front().line < d.line) flush();
        emit_(d);
    }
    // One warning a line, naming each character once.
    void bidi(TextPosition at, char32_t c)
    {
        Diagnostic& d = line_warning(Diagnostic::Kind::bidi_control, at);
        if (d.chars.find(c) == std::u32string::npos) d.chars += c;
    }
    void fullwidth_space(TextPosition at)
    {
        Diagnostic& d = line_warning(Diagnostic::Kind::fullwidth_space, at);
        if (d.chars.empty()) d.chars.push_back(ideographic_space);
    }
    // One warning a brace.
    void fullwidth_brace(TextPosition at, char32_t c)
    {
        to_line(at.line);
        Diagnostic d = Diagnostic::at(Diagnostic::Kind::fullwidth_brace, at.line, at, ascii_brace_of(c));
        d.chars.push_back(c);
        pending_.push_back(d);
    }
    void flush()
    {
        for (const Diagnostic& d : pending_) emit_(d);
        pending_.clear();
    }

private:
    void to_line(std::int64_t line)
    {
        if (!pending_.empty() && pending_.front().line != line) flush();
    }
    Diagnostic& line_warning(Diagnostic::Kind kind, const TextPosition& at)
    {
        to_line(at.line);
        for (Diagnostic& d : pending_) {
            if (d.kind == kind) return d;
        }
        pending_.push_back(Diagnostic::at(kind, at.line, at, '\0'));
        return pending_.back();
    }

    const std::function<void(const Diagnostic&)>& emit_;
    std::vector<Diagnostic> pending_; // all on one line
};

// The second pass: finds again the braces the first pass left open by their
// ordinals, the bidi control characters and the full-width look-alikes, and
// tells where they are.
class ReportPass {
public:
    ReportPass(const SourceSummary& summary, ProblemOrder& order)
        : summary_(summary)
        , order_(order)
        , tracker_(summary.encoding.format.encoding)
        , scanner_(*this, summary.rules)
        , open_(summary.balance.open)
    {
        have_open_ = open_.next(next_open_);
        if (summary.fullwidth) fullwidth_ = std::make_unique<FullwidthFinder>(summary.encoding, summary.rules);
    }
    ReportPass(const ReportPass&) = delete;
    ReportPass& operator=(const ReportPass&) = delete;

    // Nothing is left to find.
    bool done() const { return (scanner_.stopped() || all_found()) && !summary_.bidi && !fullwidth_; }

    void piece(const Piece& p)
    {
        raw_ = p.data;
        scanned_ = p.data;
        if (is_cp932(summary_.encoding)) {
            // The tracker needs the real bytes, the scan the masked ones.
            masked_.assign(p.data, p.data + p.avail);
            mask_trail_bytes(masked_.data(), p.scan, summary_.rules.literals);
            scanned_ = masked_.data();
        }
        tracker_.begin(p.data, p.scan);
        bidi_at_ = summary_.bidi ? find_bidi_control(p.data, 0, p.scan, p.avail) : p.scan;
        wide_ = fullwidth_ ? &fullwidth_->piece(p) : nullptr;
        wide_next_ = 0;
        scan_end_ = p.scan;
        avail_ = p.avail;
        if (!scanner_.stopped() && !all_found()) scanner_.feed(scanned_, p.scan, p.avail, p.before);
        warnings_before(p.scan);
        tracker_.end();
    }

    // Sink of the scan.
    void open(std::int64_t, const char* at) { brace(at, '{'); }
    bool close(std::int64_t, const char* at)
    {
        brace(at, '}');
        return ordinal_ != summary_.balance.stop_ordinal;
    }

private:
    bool all_found() const { return !have_open_ && summary_.balance.stop_ordinal == 0; }

    void brace(const char* at, char b)
    {
        ++ordinal_;
        const bool open = have_open_ && next_open_ == ordinal_;
        if (!open && ordinal_ != summary_.balance.stop_ordinal) return;
        if (open) have_open_ = open_.next(next_open_);
        const std::size_t offset = static_cast<std::size_t>(at - scanned_);
        warnings_before(offset);
        if (!open) return; // the '}' that stopped the scan, told first
        const TextPosition pos = tracker_.at(raw_ + offset);
        order_.error(Diagnostic::at(Diagnostic::Kind::unclosed, pos.line, pos, b));
    }

    // Every bidi control character and full-width look-alike before `offset`
    // in this piece, in order.
    void warnings_before(std::size_t offset)
    {
        while (true) {
            if (wide_) {
                while (wide_next_ < wide_->size() && !(*wide_)[wide_next_].counted) ++wide_next_;
            }
            const std::size_t wide_at = wide_ && wide_next_ < wide_->size() ? (*wide_)[wide_next_].offset : scan_end_;
            if (bidi_at_ < offset && bidi_at_ < wide_at) {
                std::size_t len = 0;
                const char32_t c = decode_char(std::string_view(raw_, avail_), bidi_at_, len);
                order_.bidi(tracker_.at(raw_ + bidi_at_), c);
                bidi_at_ = find_bidi_control(raw_, bidi_at_ + len, scan_end_, avail_);
            } else if (wide_at < offset) {
                const char32_t c = (*wide_)[wide_next_++].c;
                const TextPosition at = tracker_.at(raw_ + wide_at);
                if (c == ideographic_space) order_.fullwidth_space(at);
                else order_.fullwidth_brace(at, c);
            } else {
                return;
            }
        }
    }

    const SourceSummary& summary_;
    ProblemOrder& order_;
    PositionTracker tracker_;
    RuleScanner<ReportPass> scanner_;
    OpenBraces::Cursor open_;
    bool have_open_ = false;
    std::uint64_t next_open_ = 0;
    std::uint64_t ordinal_ = 0;
    std::vector<char> masked_;
    const char* raw_ = nullptr;
    const char* scanned_ = nullptr;
    std::size_t bidi_at_ = 0;
    std::unique_ptr<FullwidthFinder> fullwidth_; // when the text may hold such characters
    const std::vector<FullwidthFinder::Found>* wide_ = nullptr; // those of this piece
    std::size_t wide_next_ = 0;
    std::size_t scan_end_ = 0;
    std::size_t avail_ = 0;
};

} // namespace

// The errors and warnings, in order.
Result<bool, ReadError> report_found(int fd, const SourceSummary& summary, const std::function<void(const Diagnostic&)>& emit,
                                     std::size_t piece_size)
{
    if (summary.balance.stop_line != 0) {
        const auto at = positions_in_line(fd, summary.encoding, {summary.stop_offset}, piece_size);
        if (!at) return fail(at.error());
        const TextPosition& stop = at.value().front();
        emit(Diagnostic::at(Diagnostic::Kind::unmatched_close, summary.balance.stop_line, stop, '}'));
    }
    if (summary.open_places && !summary.bidi && !summary.fullwidth) {
        // The first pass knows where every open brace is: only their lines are read again.
        const std::vector<BracePlace>& places = *summary.open_places;
        for (std::size_t i = 0; i < places.size();) {
            std::size_t end = i;
            std::vector<std::uint64_t> offsets;
            while (end < places.size() && places[end].line == places[i].line) offsets.push_back(places[end++].offset);
            const auto at = positions_in_line(fd, summary.encoding, offsets, piece_size);
            if (!at) return fail(at.error());
            for (std::size_t k = i; k < end; ++k) {
                emit(Diagnostic::at(Diagnostic::Kind::unclosed, places[k].line, at.value()[k - i], '{'));
            }
            i = end;
        }
        return true;
    }
    ProblemOrder order(emit);
    auto pass = std::make_unique<ReportPass>(summary, order);
    PieceReader reader(fd, summary.encoding.text_start, cut_for(summary.encoding), piece_size, whole_escapes(summary.rules));
    Piece p;
    while (!pass->done()) {
        const auto got = reader.next(p);
        if (!got) return fail(got.error());
        if (!got.value()) break;
        pass->piece(p);
    }
    order.flush();
    return true;
}

} // namespace mirutona::source
