#include "source_check.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "bidi.h"
#include "brace_sinks.h"
#include "chunked_array.h"
#include "cp932_table.h"
#include "decimal.h"
#include "line_split.h"
#include "piece_reader.h"
#include "position_tracker.h"
#include "report.h"
#include "scan_bytes.h"
#include "utf8.h"

namespace mirutona {

namespace {

bool is_cp932(const SourceEncoding& e) { return e.format.encoding == Encoding::cp932 && !e.ascii; }

PieceCut cut_for(const SourceEncoding& e)
{
    if (e.format.encoding == Encoding::utf8) return PieceCut::utf8;
    return e.ascii ? PieceCut::anywhere : PieceCut::cp932;
}

bool is_break(char c) { return c == '\n' || c == '\r'; }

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

// Runs `pass` over every piece of the file's text. With a validator, stops
// (returning false) as soon as the bytes are known not to be UTF-8. With
// `bom`, a UTF-8 byte order mark at the start is looked for and left out
// (and the bytes after it are not validated: they are UTF-8 whatever they are).
template <class Pass>
Result<bool, ReadError> run_pass(int fd, const SourceEncoding& encoding, const ScanRules& rules, std::size_t piece_size,
                                 Pass& pass, Utf8Validator* validator = nullptr, bool* bom = nullptr)
{
    PieceReader reader(fd, encoding.text_start, cut_for(encoding), piece_size);
    Piece piece;
    for (bool first = true;; first = false) {
        const auto got = reader.next(piece);
        if (!got) return fail(got.error());
        if (!got.value()) return true;
        if (first && bom && std::string_view(piece.data, piece.avail).starts_with(utf8_bom)) {
            *bom = true;
            validator = nullptr;
            const std::size_t n = utf8_bom.size();
            piece = Piece{piece.data + n, piece.scan - std::min(piece.scan, n), piece.avail - n, piece.offset + n, '\0'};
        }
        if (validator) {
            validator->feed(std::string_view(piece.data, piece.scan));
            if (validator->failed()) return false;
        }
        if (is_cp932(encoding)) mask_trail_bytes(piece.data, piece.scan, rules.literals);
        pass.piece(piece);
    }
}

// Finds how the file is encoded while running a pass made by make_pass(encoding):
// after a byte order mark as UTF-8; otherwise as UTF-8 while the bytes are,
// and else again from the start as code page 932.
template <class Pass, class MakePass>
Result<SourceEncoding, ReadError> run_detecting(int fd, const ScanRules& rules, std::size_t piece_size, std::unique_ptr<Pass>& pass,
                                                MakePass make_pass)
{
    SourceEncoding encoding;
    encoding.format = {Encoding::utf8, false, true};
    Utf8Validator validator;
    bool bom = false;
    pass = make_pass(encoding);
    const auto ran = run_pass(fd, encoding, rules, piece_size, *pass, &validator, &bom);
    if (!ran) return fail(ran.error());
    if (bom) {
        encoding.format.bom = true;
        encoding.text_start = utf8_bom.size();
        return encoding;
    }
    const Utf8Check check = validator.finish();
    if (ran.value() && check.valid) {
        // Pure ASCII counts as code page 932, which leaves it as it is.
        if (check.ascii) encoding = {{Encoding::cp932, false, true}, true, 0};
        return encoding;
    }
    encoding.format = {Encoding::cp932, false, true};
    pass = make_pass(encoding);
    const auto again = run_pass(fd, encoding, rules, piece_size, *pass);
    if (!again) return fail(again.error());
    return encoding;
}

// BalanceSink that also keeps where the open braces are, while they are few
// (most files that do not balance leave a brace or two open): then a report
// need not read the whole file again.
struct PlacedBalanceSink : BalanceSink {
    static constexpr std::size_t most_places = 1 << 16;
    std::vector<BracePlace> places;
    bool places_lost = false;
    std::uint64_t at_offset = 0; // where the piece being scanned starts, in the file
    const char* at_data = nullptr;

    void open(std::int64_t line, const char* at)
    {
        BalanceSink::open(line, at);
        if (places_lost) return;
        if (places.size() == most_places) {
            places_lost = true;
            places = {};
            return;
        }
        places.push_back({line, at_offset + static_cast<std::uint64_t>(at - at_data)});
    }
    bool close(std::int64_t line, const char* at)
    {
        const bool paired = BalanceSink::close(line, at);
        if (paired && !places_lost) places.pop_back();
        return paired;
    }
};

// The first pass: balance, lines, bidi control characters.
class SummaryPass {
public:
    SummaryPass(const ScanRules& rules, bool look_for_bidi)
        : scanner_(sink_, rules)
        , look_for_bidi_(look_for_bidi)
    {
    }

    void piece(const Piece& p)
    {
        if (p.scan == 0) return;
        sink_.at_offset = p.offset;
        sink_.at_data = p.data;
        if (!scanner_.stopped()) {
            if (!scanner_.feed(p.data, p.scan, p.avail, p.before)) {
                stop_offset_ = p.offset + static_cast<std::uint64_t>(sink_.stop_at - p.data);
                const char* after = sink_.stop_at + 1;
                breaks_after_stop_ += count_breaks(std::string_view(after, static_cast<std::size_t>(p.data + p.scan - after)), '}');
            }
        } else {
            breaks_after_stop_ += count_breaks(std::string_view(p.data, p.scan), p.before);
        }
        if (look_for_bidi_ && !bidi_) bidi_ = find_bidi_control(p.data, 0, p.scan, p.avail) < p.scan;
        last_ = p.data[p.scan - 1];
        any_ = true;
    }

    SourceSummary finish(const ScanRules& rules, const SourceEncoding& encoding)
    {
        SourceSummary s;
        s.rules = rules;
        s.encoding = encoding;
        const std::int64_t breaks = scanner_.stopped() ? sink_.stop_line - 1 + static_cast<std::int64_t>(breaks_after_stop_)
                                                       : scanner_.line() - 1;
        s.lines = any_ ? breaks + (is_break(last_) ? 0 : 1) : 0;
        s.balance.stop_line = sink_.stop_line;
        s.balance.stop_ordinal = sink_.stop_ordinal;
        s.balance.open = std::move(sink_.open_braces);
        s.stop_offset = stop_offset_;
        s.bidi = bidi_;
        if (!sink_.places_lost) s.open_places = std::move(sink_.places);
        return s;
    }

private:
    PlacedBalanceSink sink_;
    RuleScanner<PlacedBalanceSink> scanner_;
    bool look_for_bidi_;
    bool bidi_ = false;
    std::uint64_t stop_offset_ = 0;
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

// Puts a line's warning after its errors: errors go out at once, the warning
// of a line once a later line is reached.
class ProblemOrder {
public:
    explicit ProblemOrder(const std::function<void(const Diagnostic&)>& emit) : emit_(emit) {}

    void error(const Diagnostic& d)
    {
        if (pending_ && pending_->line < d.line) flush();
        emit_(d);
    }
    void bidi(TextPosition at, char32_t c)
    {
        if (pending_ && pending_->line != at.line) flush();
        if (!pending_) pending_ = Diagnostic{Diagnostic::Kind::bidi_control, at.line, at.column, at.character, '\0', {}};
        if (pending_->chars.find(c) == std::u32string::npos) pending_->chars += c;
    }
    void flush()
    {
        if (pending_) emit_(*pending_);
        pending_.reset();
    }

private:
    const std::function<void(const Diagnostic&)>& emit_;
    std::optional<Diagnostic> pending_;
};

// The second pass: finds again the braces the first pass left open by their
// ordinals, and the bidi control characters, and tells where they are.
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
    }
    ReportPass(const ReportPass&) = delete;
    ReportPass& operator=(const ReportPass&) = delete;

    // Nothing is left to find.
    bool done() const { return (scanner_.stopped() || all_found()) && !summary_.bidi; }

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
        scan_end_ = p.scan;
        avail_ = p.avail;
        if (!scanner_.stopped() && !all_found()) scanner_.feed(scanned_, p.scan, p.avail, p.before);
        bidi_before(p.scan);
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
        bidi_before(offset);
        const TextPosition pos = tracker_.at(raw_ + offset);
        order_.error(Diagnostic{Diagnostic::Kind::unclosed, pos.line, pos.column, pos.character, b, {}});
    }

    // Every bidi control character before `offset` in this piece.
    void bidi_before(std::size_t offset)
    {
        while (bidi_at_ < offset) {
            std::size_t len = 0;
            const char32_t c = decode_char(std::string_view(raw_, avail_), bidi_at_, len);
            order_.bidi(tracker_.at(raw_ + bidi_at_), c);
            bidi_at_ = find_bidi_control(raw_, bidi_at_ + len, scan_end_, avail_);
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
    std::size_t scan_end_ = 0;
    std::size_t avail_ = 0;
};

// The first pass of the CSV: every brace's partner, by ordinal; eight bytes a brace.
class PartnerPass {
public:
    explicit PartnerPass(const ScanRules& rules) : scanner_(*this, rules) {}
    PartnerPass(const PartnerPass&) = delete;
    PartnerPass& operator=(const PartnerPass&) = delete;

    void piece(const Piece& p) { scanner_.feed(p.data, p.scan, p.avail, p.before); }

    // Sink of the scan. An open '{' holds minus its own line until it is closed.
    void open(std::int64_t line, const char*)
    {
        partner_.push_back(-line);
        open_.push(partner_.size()); // its ordinal
    }
    bool close(std::int64_t line, const char*)
    {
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

    const ChunkedArray<std::int64_t>& partners() const { return partner_; }
    bool balanced() const { return !stopped_ && open_.empty(); }

private:
    RuleScanner<PartnerPass> scanner_;
    ChunkedArray<std::int64_t> partner_;
    OpenBraces open_;
    bool stopped_ = false;
};

// The lines of the file's text as the window decodes it, read one after the other.
class TextLines {
public:
    TextLines(int fd, const SourceEncoding& encoding, std::size_t piece_size)
        : encoding_(encoding)
        , reader_(fd, encoding.text_start, cut_for(encoding), piece_size)
    {
    }

    // Appends the next line with every double quote doubled; false when no line is left.
    Result<bool, ReadError> copy_line(OutputSink& out)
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
            append_quoted(out.text(), text_.substr(pos_, end - pos_));
            out.flush_if_full();
            pos_ = end;
            if (end < text_.size()) {
                skip_lf_ = text_[end] == '\r';
                ++pos_;
                if (skip_lf_ && pos_ < text_.size()) {
                    if (text_[pos_] == '\n') ++pos_;
                    skip_lf_ = false;
                }
                return true;
            }
        }
    }

private:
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
    CsvPass(const PartnerPass& partners, TextLines& lines, OutputSink& out, const ScanRules& rules)
        : partners_(partners)
        , lines_(lines)
        , out_(out)
        , scanner_(*this, rules)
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

    const PartnerPass& partners_;
    TextLines& lines_;
    OutputSink& out_;
    RuleScanner<CsvPass> scanner_;
    std::uint64_t ordinal_ = 0;
    std::int64_t record_ = 0;  // the record whose summary is being written; 0 for none
    std::int64_t written_ = 0; // records written whole
    std::optional<ReadError> error_;
};

} // namespace

Result<SourceSummary, ReadError> summarize_source(int fd, const ScanRules& rules, std::size_t piece_size)
{
    std::unique_ptr<SummaryPass> pass;
    const auto encoding = run_detecting(fd, rules, piece_size, pass, [&](const SourceEncoding& e) {
        return std::make_unique<SummaryPass>(rules, e.format.encoding == Encoding::utf8);
    });
    if (!encoding) return fail(encoding.error());
    return pass->finish(rules, encoding.value());
}

std::string diagnostic_text(const Diagnostic& d)
{
    switch (d.kind) {
    case Diagnostic::Kind::unmatched_close:
        return unmatched_close_text(d.line);
    case Diagnostic::Kind::unclosed:
        return unclosed_text(d.line, d.brace);
    case Diagnostic::Kind::bidi_control:
        break;
    }
    std::string names;
    for (const char32_t c : d.chars) names += (names.empty() ? "" : "、") + code_point_name(c);
    return std::to_string(d.line) + "行目に表示順を変える制御文字 " + names + " があります";
}

Result<bool, ReadError> report_problems(int fd, const SourceSummary& summary, const std::function<void(const Diagnostic&)>& emit,
                                        std::size_t piece_size)
{
    if (summary.balance.balanced() && !summary.bidi) return true;
    std::optional<TextPosition> stop;
    if (summary.balance.stop_line != 0) {
        const auto at = positions_in_line(fd, summary.encoding, {summary.stop_offset}, piece_size);
        if (!at) return fail(at.error());
        stop = at.value().front();
        emit(Diagnostic{Diagnostic::Kind::unmatched_close, summary.balance.stop_line, stop->column, stop->character, '}', {}});
    }
    if (summary.open_places && !summary.bidi) {
        // The first pass knows where every open brace is: only their lines are read again.
        const std::vector<BracePlace>& places = *summary.open_places;
        for (std::size_t i = 0; i < places.size();) {
            std::size_t end = i;
            std::vector<std::uint64_t> offsets;
            while (end < places.size() && places[end].line == places[i].line) offsets.push_back(places[end++].offset);
            const auto at = positions_in_line(fd, summary.encoding, offsets, piece_size);
            if (!at) return fail(at.error());
            for (std::size_t k = i; k < end; ++k) {
                emit(Diagnostic{Diagnostic::Kind::unclosed, places[k].line, at.value()[k - i].column, at.value()[k - i].character, '{', {}});
            }
            i = end;
        }
        if (stop) emit(Diagnostic{Diagnostic::Kind::unclosed, summary.balance.stop_line, stop->column, stop->character, '}', {}});
        return true;
    }
    ProblemOrder order(emit);
    auto pass = std::make_unique<ReportPass>(summary, order);
    PieceReader reader(fd, summary.encoding.text_start, cut_for(summary.encoding), piece_size);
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

Result<bool, ReadError> write_csv(int fd, OutputSink& out, const ScanRules& rules, std::size_t piece_size)
{
    std::unique_ptr<PartnerPass> partners;
    const auto encoding = run_detecting(fd, rules, piece_size, partners,
                                        [&](const SourceEncoding&) { return std::make_unique<PartnerPass>(rules); });
    if (!encoding) return fail(encoding.error());
    TextLines lines(fd, encoding.value(), piece_size);
    CsvPass csv(*partners, lines, out, rules);
    const auto ran = run_pass(fd, encoding.value(), rules, piece_size, csv);
    if (!ran) return fail(ran.error());
    const auto finished = csv.finish();
    if (!finished) return fail(finished.error());
    return partners->balanced();
}

} // namespace mirutona
