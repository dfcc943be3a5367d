// SPDX-License-Identifier: MIT
#include "core/report/source_check.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "core/text/bidi.h"
#include "core/check/brace_sinks.h"
#include "core/chunked_array.h"
#include "core/text/cp932_table.h"
#include "core/text/fullwidth.h"
#include "core/decimal.h"
#include "core/text/line_split.h"
#include "core/files/piece_reader.h"
#include "core/text/position_tracker.h"
#include "core/check/reading_scan.h"
#include "core/report/report.h"
#include "core/check/scan_bytes.h"
#include "core/text/utf8.h"

namespace mirutona {

namespace {

bool is_cp932(const SourceEncoding& e) { return e.format.encoding == Encoding::cp932 && !e.ascii; }

PieceCut cut_for(const SourceEncoding& e)
{
    if (e.format.encoding == Encoding::utf8) return PieceCut::utf8;
    return e.ascii ? PieceCut::anywhere : PieceCut::cp932;
}

bool is_break(char c) { return c == '\n' || c == '\r'; }

// Java read with its literals decodes Unicode escapes: pieces keep them whole.
bool whole_escapes(const ScanRules& rules) { return rules.literals && rules.language == Language::java; }

// Appends text with every double quote doubled.
void append_quoted(std::string& out, std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t quote = std::min(text.find('"', at), text.size());
        out.append(text, at, quote - at);
        if (quote < text.size()) out += "\"\"";
        at = quote + 1;
    }
}

Failure<ReadError> read_error(int err) { return fail(ReadError{ReadError::Code::cannot_read, err}); }

// The scan of the rules chosen, over pieces.
template <class Sink>
class RuleScanner {
public:
    RuleScanner(Sink& sink, const ScanRules& rules)
        : window_(sink)
        , literal_(sink, rules.language)
        , literals_(rules.literals)
    {
    }
    bool feed(const char* p, std::size_t n, std::size_t avail, char before)
    {
        return literals_ ? literal_.feed(p, n, avail, before) : window_.feed(p, n, avail, before);
    }
    bool stopped() const { return literals_ ? literal_.stopped() : window_.stopped(); }
    std::int64_t line() const { return literals_ ? literal_.line() : window_.line(); }

private:
    scan::WindowScanner<Sink> window_;
    scan::LiteralScanner<Sink> literal_;
    bool literals_;
};

// Runs `pass` over every piece of the file's text, in a known encoding.
template <class Pass>
Result<bool, ReadError> run_pass(int fd, const SourceEncoding& encoding, const ScanRules& rules, std::size_t piece_size,
                                 Pass& pass)
{
    PieceReader reader(fd, encoding.text_start, cut_for(encoding), piece_size, whole_escapes(rules));
    Piece piece;
    while (true) {
        const auto got = reader.next(piece);
        if (!got) return fail(got.error());
        if (!got.value()) return true;
        if (is_cp932(encoding)) mask_trail_bytes(piece.data, piece.scan, rules.literals);
        pass.piece(piece);
    }
}

// Runs a first pass over the file, reading it both as UTF-8 and as code page
// 932 until the bytes decide (see two_readings.h): after a byte order mark
// as UTF-8; otherwise as UTF-8 if all its bytes are, else as code page 932.
// The pass is told each reading it drops:
//     void drop_utf8(); void drop_cp932();
//     void piece(const Piece& p, bool utf8, bool look_for_bidi);
//     void bidi_found(bool found);
// where utf8 says whether UTF-8 is still a reading, and look_for_bidi whether
// the pass must look for bidi control characters itself (after a byte order
// mark); otherwise the validator finds them on its way.
template <class Pass>
Result<SourceEncoding, ReadError> run_first_pass(int fd, const ScanRules& rules, std::size_t piece_size, Pass& pass)
{
    // Pieces end between code page 932 characters, so that either reading
    // can tell its second bytes; after a byte order mark, between UTF-8 ones.
    auto reader = std::make_unique<PieceReader>(fd, 0, PieceCut::cp932, piece_size, whole_escapes(rules));
    Utf8Validator validator;
    bool utf8 = true;
    bool bom = false;
    Piece piece;
    for (bool first = true;; first = false) {
        const auto got = reader->next(piece);
        if (!got) return fail(got.error());
        if (!got.value()) break;
        if (first && std::string_view(piece.data, piece.avail).starts_with(utf8_bom)) {
            bom = true;
            pass.drop_cp932();
            reader = std::make_unique<PieceReader>(fd, utf8_bom.size(), PieceCut::utf8, piece_size, whole_escapes(rules));
            continue;
        }
        if (utf8 && !bom) {
            validator.feed(std::string_view(piece.data, piece.scan));
            if (validator.failed()) {
                utf8 = false;
                pass.drop_utf8();
            }
        }
        pass.piece(piece, utf8, bom);
    }
    SourceEncoding encoding;
    if (bom) {
        encoding.format = {Encoding::utf8, true, true};
        encoding.text_start = utf8_bom.size();
        return encoding;
    }
    const Utf8Check check = validator.finish(); // the last bytes too
    pass.bidi_found(validator.bidi());
    if (utf8 && check.valid) {
        pass.drop_cp932();
        // Pure ASCII counts as code page 932, which leaves it as it is.
        if (check.ascii) encoding = {{Encoding::cp932, false, true}, true, 0};
        else encoding.format = {Encoding::utf8, false, true};
        return encoding;
    }
    if (utf8) pass.drop_utf8();
    encoding.format = {Encoding::cp932, false, true};
    return encoding;
}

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
    void bidi_found(bool found) { bidi_ = bidi_ || found; }

    void piece(const Piece& p, bool utf8, bool look_for_bidi)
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
        if (utf8 && look_for_bidi && !bidi_) bidi_ = find_bidi_control(p.data, 0, p.scan, p.avail) < p.scan;
        if (!fullwidth_) fullwidth_ = may_hold_fullwidth(p.data, p.scan, p.avail);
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
        s.fullwidth = fullwidth_;
        return s;
    }

private:
    ScanRules rules_;
    ReadingScan<SummarySink> scan_;
    bool bidi_ = false;
    bool fullwidth_ = false;
    std::size_t breaks_after_stop_ = 0;
    char last_ = '\0';
    bool any_ = false;
};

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

// Finds the full-width look-alikes of a piece that a compiler would meet:
// braces outside comments (and literals, when they are read) and ideographic
// spaces in a line's indentation. Whether a place is in a comment is left to
// a scan of its own over a copy of each piece in which every such character
// starts with a '{': the places where it counts a brace are the ones.
class FullwidthFinder {
public:
    struct Found {
        std::size_t offset; // in the piece
        char32_t c;
        bool counted = false;
    };

    FullwidthFinder(const SourceEncoding& encoding, const ScanRules& rules)
        : cp932_(is_cp932(encoding))
        , rules_(rules)
        , scanner_(*this, rules)
    {
    }
    FullwidthFinder(const FullwidthFinder&) = delete;
    FullwidthFinder& operator=(const FullwidthFinder&) = delete;

    // The ones of the piece, in order; every piece of the text comes here, in order.
    const std::vector<Found>& piece(const Piece& p)
    {
        found_.clear();
        Cp932SecondBytes second(p.data);
        const auto* u = reinterpret_cast<const unsigned char*>(p.data);
        for (std::size_t at = find_fullwidth(p.data, 0, p.scan, p.avail, cp932_); at < p.scan;) {
            if (cp932_ && at > 0 && second.at(at)) { // an 0x81 that ends a character
                at = find_fullwidth(p.data, at + 1, p.scan, p.avail, cp932_);
                continue;
            }
            std::size_t len = 0;
            const char32_t c = fullwidth_at(p.data + at, cp932_, len);
            if (c != ideographic_space || in_indent(u, at)) found_.push_back({at, c});
            at = find_fullwidth(p.data, at + len, p.scan, p.avail, cp932_);
        }
        indent_at_start_ = in_indent(u, p.scan);

        copy_.assign(p.data, p.data + p.avail);
        if (cp932_) mask_trail_bytes(copy_.data(), p.scan, rules_.literals);
        for (const Found& f : found_) copy_[f.offset] = '{';
        next_ = 0;
        scanner_.feed(copy_.data(), p.scan, p.avail, p.before);
        return found_;
    }

    // Sink of the scan.
    void open(std::int64_t, const char* at)
    {
        const auto offset = static_cast<std::size_t>(at - copy_.data());
        while (next_ < found_.size() && found_[next_].offset < offset) ++next_;
        if (next_ < found_.size() && found_[next_].offset == offset) found_[next_].counted = true;
    }
    bool close(std::int64_t, const char*) { return true; }

private:
    // Whether only spaces, tabs and ideographic spaces stand between the last
    // line break before `at` and `at`.
    bool in_indent(const unsigned char* u, std::size_t at) const
    {
        while (at > 0) {
            const unsigned char b = u[at - 1];
            if (b == ' ' || b == '\t') {
                --at;
            } else if (b == '\n' || b == '\r') {
                return true;
            } else if (cp932_ && at >= 2 && u[at - 2] == 0x81 && b == 0x40) {
                at -= 2; // an ideographic space
            } else if (!cp932_ && at >= 3 && u[at - 3] == 0xE3 && u[at - 2] == 0x80 && b == 0x80) {
                at -= 3;
            } else {
                return false;
            }
        }
        return indent_at_start_;
    }

    bool cp932_;
    ScanRules rules_;
    RuleScanner<FullwidthFinder> scanner_;
    std::vector<Found> found_;
    std::vector<char> copy_;
    std::size_t next_ = 0;
    bool indent_at_start_ = true;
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

// What the first pass of the CSV keeps of one reading: every brace's
// partner, by ordinal; eight bytes a brace.
class PartnerSink {
public:
    void begin_piece(const char*, std::uint64_t) {}

    // An open '{' holds minus its own line until it is closed.
    bool brace(std::int64_t line, const char*, bool open)
    {
        if (open) {
            partner_.push_back(-line);
            open_.push(partner_.size()); // its ordinal
            return true;
        }
        if (open_.empty()) {
            partner_.push_back(0);
            stopped_ = true;
            return false;
        }
        std::int64_t& opener = partner_[open_.top() - 1];
        open_.pop();
        partner_.push_back(-opener);
        opener = line;
        return true;
    }
    void open(std::int64_t line, const char* at) { brace(line, at, true); }
    bool close(std::int64_t line, const char* at) { return brace(line, at, false); }

    const ChunkedArray<std::int64_t>& partners() const { return partner_; }
    bool balanced() const { return !stopped_ && open_.empty(); }

private:
    ChunkedArray<std::int64_t> partner_;
    OpenBraces open_;
    bool stopped_ = false;
};

// The first pass of the CSV.
class PartnerPass {
public:
    explicit PartnerPass(const ScanRules& rules) : scan_(rules.literals, rules.language, PartnerSink{}) {}

    void drop_utf8() { scan_.drop_utf8(); }
    void drop_cp932() { scan_.drop_cp932(); }
    void piece(const Piece& p, bool, bool) { scan_.piece(p); }
    void bidi_found(bool) {}
    PartnerSink& partners() { return scan_.left(); }

private:
    ReadingScan<PartnerSink> scan_;
};

// The lines of the file's text as the window decodes it, read one after the other.
class TextLines {
public:
    TextLines(int fd, const SourceEncoding& encoding, std::size_t piece_size)
        : encoding_(encoding)
        , reader_(fd, encoding.text_start, cut_for(encoding), piece_size)
    {
    }

    // The next line, or its first `most` + 1 bytes when it is longer; false
    // when no line is left.
    Result<bool, ReadError> next_line(std::string& line, std::size_t most)
    {
        line.clear();
        return each_part([&](std::string_view part) {
            const std::size_t room = most + 1 - std::min(line.size(), most + 1);
            line.append(part.substr(0, room));
        });
    }

    // Appends the next line with every double quote doubled; false when no line is left.
    Result<bool, ReadError> copy_line(OutputSink& out)
    {
        return each_part([&](std::string_view part) {
            append_quoted(out.text(), part);
            out.flush_if_full();
        });
    }

private:
    // Hands the next line to `take` in the parts the pieces cut it into;
    // false when no line is left.
    template <class Take>
    Result<bool, ReadError> each_part(Take take)
    {
        bool any = false;
        while (true) {
            if (pos_ == text_.size()) {
                const auto more = fill();
                if (!more) return fail(more.error());
                if (!more.value()) return any;
                continue; // the piece may hold only the LF of a CR LF
            }
            any = true;
            const std::size_t end = find_line_break(text_, pos_);
            take(text_.substr(pos_, end - pos_));
            if (end_line(end)) return true;
        }
    }

    // Moves past the line that ends at `end` (or goes on in the next piece);
    // whether it ended here.
    bool end_line(std::size_t end)
    {
        pos_ = end;
        if (end == text_.size()) return false;
        skip_lf_ = text_[end] == '\r';
        ++pos_;
        if (skip_lf_ && pos_ < text_.size()) {
            if (text_[pos_] == '\n') ++pos_;
            skip_lf_ = false;
        }
        return true;
    }

    Result<bool, ReadError> fill()
    {
        Piece p;
        do {
            const auto got = reader_.next(p);
            if (!got) return fail(got.error());
            if (!got.value()) return false;
        } while (p.scan == 0);
        const std::string_view bytes(p.data, p.scan);
        decoded_.clear();
        if (is_cp932(encoding_)) {
            decode_cp932(bytes, true, decoded_, nullptr);
            text_ = decoded_;
        } else if (encoding_.format.bom) {
            decoded_ = decode_utf8_lossy(bytes).text;
            text_ = decoded_;
        } else {
            text_ = bytes;
        }
        pos_ = 0;
        if (skip_lf_ && text_[0] == '\n') pos_ = 1;
        skip_lf_ = false;
        return true;
    }

    SourceEncoding encoding_;
    PieceReader reader_;
    std::string decoded_;
    std::string_view text_;
    std::size_t pos_ = 0;
    bool skip_lf_ = false; // a CR ended the last piece
};

// The second pass of the CSV: the scan again, writing each brace's summary
// piece into its line's record, and the line's text beside it.
class CsvPass {
public:
    CsvPass(const PartnerSink& partners, TextLines& lines, OutputSink& out, const ScanRules& rules, std::string_view prefix)
        : partners_(partners)
        , lines_(lines)
        , out_(out)
        , scanner_(*this, rules)
        , prefix_(prefix)
    {
    }
    CsvPass(const CsvPass&) = delete;
    CsvPass& operator=(const CsvPass&) = delete;

    void piece(const Piece& p)
    {
        if (!error_) scanner_.feed(p.data, p.scan, p.avail, p.before);
    }

    // Ends the last record and writes those of the lines after it.
    Result<bool, ReadError> finish()
    {
        if (record_ > 0) end_record();
        while (!error_) {
            // Only the text knows whether a further line exists.
            const std::size_t mark = out_.text().size();
            out_.text().append(prefix_);
            append_decimal(out_.text(), written_ + 1);
            out_.text() += ",\"\",\"";
            const auto copied = lines_.copy_line(out_);
            if (!copied) return fail(copied.error());
            if (!copied.value()) {
                out_.text().resize(mark);
                return true;
            }
            out_.text() += "\"\r\n";
            ++written_;
        }
        return fail(*error_);
    }

    // Sink of the scan.
    void open(std::int64_t line, const char*) { summary_piece(line, '{'); }
    bool close(std::int64_t line, const char*)
    {
        summary_piece(line, '}');
        return ordinal_ < partners_.partners().size() || partners_.balanced();
    }

private:
    void summary_piece(std::int64_t line, char brace)
    {
        while (record_ != line && !error_) {
            if (record_ > 0) end_record();
            record_ = written_ + 1;
            out_.text().append(prefix_);
            append_decimal(out_.text(), record_);
            out_.text() += ",\"";
        }
        if (error_ || ordinal_ >= partners_.partners().size()) return;
        const std::int64_t partner = partners_.partners()[ordinal_++];
        std::string& t = out_.text();
        t += brace;
        append_decimal(t, partner < 0 ? 0 : partner);
        t += ' ';
        out_.flush_if_full();
    }

    void end_record()
    {
        out_.text() += "\",\"";
        const auto copied = lines_.copy_line(out_);
        if (!copied) error_ = copied.error();
        out_.text() += "\"\r\n";
        out_.flush_if_full();
        written_ = record_;
        record_ = 0;
    }

    const PartnerSink& partners_;
    TextLines& lines_;
    OutputSink& out_;
    RuleScanner<CsvPass> scanner_;
    std::uint64_t ordinal_ = 0;
    std::int64_t record_ = 0;  // the record whose summary is being written; 0 for none
    std::int64_t written_ = 0; // records written whole
    std::optional<ReadError> error_;
    std::string_view prefix_;
};

} // namespace

Result<SourceSummary, ReadError> summarize_source(int fd, const ScanRules& rules, std::size_t piece_size)
{
    SummaryPass pass(rules);
    const auto encoding = run_first_pass(fd, rules, piece_size, pass);
    if (!encoding) return fail(encoding.error());
    return pass.finish(encoding.value());
}

Diagnostic Diagnostic::at(Kind kind, std::int64_t line, const TextPosition& pos, char brace)
{
    Diagnostic d{kind, line, pos.column, pos.character, brace, {}};
    d.byte = pos.byte;
    return d;
}

std::string diagnostic_text(const Diagnostic& d)
{
    switch (d.kind) {
    case Diagnostic::Kind::unmatched_close:
        return unmatched_close_text(d.line);
    case Diagnostic::Kind::unclosed:
        return unclosed_text(d.line, d.brace);
    case Diagnostic::Kind::lost_brace:
        return hint_text(BraceHint{d.brace, d.line, d.spot, {}});
    case Diagnostic::Kind::fullwidth_brace:
        return std::to_string(d.line) + "行目の" + (d.brace == '{' ? "｛" : "｝") + "は全角です";
    case Diagnostic::Kind::fullwidth_space:
        return std::to_string(d.line) + "行目のインデントに全角スペースがあります";
    case Diagnostic::Kind::bidi_control:
        break;
    }
    std::string names;
    for (const char32_t c : d.chars) names += (names.empty() ? "" : "、") + code_point_name(c);
    return std::to_string(d.line) + "行目に表示順を変える制御文字 " + names + " があります";
}

namespace {

// Where a brace was probably lost from a file that does not balance, read
// twice more one line at a time; none when it cannot be read again.
std::optional<BraceHint> lost_brace_hint(int fd, const SourceSummary& summary, std::size_t piece_size)
{
    if (summary.lines > most_hint_lines) return std::nullopt;
    return find_brace_hint(summary.rules, [&](const HintLineVisitor& visit) {
        TextLines lines(fd, summary.encoding, piece_size);
        std::string line;
        while (true) {
            const auto got = lines.next_line(line, most_hint_line);
            if (!got) return false;
            if (!got.value() || !visit(line)) return true;
        }
    });
}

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

} // namespace

Result<bool, ReadError> report_problems(int fd, const SourceSummary& summary, const std::function<void(const Diagnostic&)>& emit,
                                        std::size_t piece_size)
{
    if (summary.balance.balanced() && !summary.bidi && !summary.fullwidth) return true;
    const auto found = report_found(fd, summary, emit, piece_size);
    if (!found) return found;
    if (summary.balance.balanced()) return true;
    if (const auto hint = lost_brace_hint(fd, summary, piece_size)) {
        Diagnostic d = Diagnostic::at(Diagnostic::Kind::lost_brace, hint->line, hint->at, hint->brace);
        d.spot = hint->spot;
        emit(d);
    }
    return true;
}



Result<bool, ReadError> write_csv(int fd, OutputSink& out, const ScanRules& rules, std::string_view prefix,
                                  std::size_t piece_size)
{
    PartnerPass first(rules);
    const auto encoding = run_first_pass(fd, rules, piece_size, first);
    if (!encoding) return fail(encoding.error());
    TextLines lines(fd, encoding.value(), piece_size);
    CsvPass csv(first.partners(), lines, out, rules, prefix);
    const auto ran = run_pass(fd, encoding.value(), rules, piece_size, csv);
    if (!ran) return fail(ran.error());
    const auto finished = csv.finish();
    if (!finished) return fail(finished.error());
    return first.partners().balanced();
}

} // namespace mirutona
