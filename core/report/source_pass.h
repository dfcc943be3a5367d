// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include "core/check/literal_scan.h"
#include "core/check/scan_bytes.h"
#include "core/check/scan_rules.h"
#include "core/files/file_read.h"
#include "core/files/piece_reader.h"
#include "core/report/first_reading.h"
#include "core/report/source_summary.h"
#include "core/result.h"
#include "core/text/cp932_table.h"
#include "core/text/utf8.h"
#include "core/text/utf8_validator.h"

// What the passes over a source share: how its pieces are cut and read, and
// the scan of the rules chosen.
namespace mirutona::source {

inline bool is_cp932(const SourceEncoding& e) { return e.format.encoding == Encoding::cp932 && !e.ascii; }

inline PieceCut cut_for(const SourceEncoding& e)
{
    if (e.format.encoding == Encoding::utf8) return PieceCut::utf8;
    return e.ascii ? PieceCut::anywhere : PieceCut::cp932;
}

inline bool is_break(char c) { return c == '\n' || c == '\r'; }

inline Failure<ReadError> read_error(int err) { return fail(ReadError{ReadError::Code::cannot_read, err}); }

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
//     void piece(const Piece& p);
//     void bidi_found(bool found); void fullwidth_found(bool found);
//     void cp932_fullwidth_found(bool found);
// and each piece in turn. At the end it is told whether the text holds bidi
// control characters or full-width look-alikes as UTF-8 reads it, and
// whether it may hold look-alikes as code page 932 reads it (false only
// when it surely does not).
// With `beside`, the file is read in a thread of its own (see ReadBeside).
template <class Pass>
Result<SourceEncoding, ReadError> run_first_pass(int fd, const ScanRules& rules, std::size_t piece_size, Pass& pass,
                                                 bool beside = false)
{
    bool utf8 = true;
    bool bom = false;
    // Each step as the pass takes it; false at the end.
    const auto take = [&](FirstReading::Got got, const Piece& piece, bool still_utf8) {
        if (got == FirstReading::Got::end) return false;
        if (got == FirstReading::Got::bom) {
            bom = true;
            pass.drop_cp932();
            return true;
        }
        if (utf8 && !still_utf8) {
            utf8 = false;
            pass.drop_utf8();
        }
        pass.piece(piece);
        return true;
    };
    std::optional<FirstReading> alone;
    std::optional<ReadBeside> pair;
    if (beside) {
        try {
            pair.emplace(fd, rules, piece_size);
        } catch (const std::system_error&) { // no thread to be had: read here
            beside = false;
        }
    }
    if (beside) {
        while (true) {
            const ReadBeside::Step s = pair->next();
            if (s.error) return fail(*s.error);
            if (!take(s.got, s.piece, s.utf8)) break;
        }
    } else {
        alone.emplace(fd, rules, piece_size, 0);
        Piece piece;
        while (true) {
            const auto got = alone->next(piece);
            if (!got) return fail(got.error());
            if (!take(got.value(), piece, alone->utf8())) break;
        }
    }
    FirstReading& reading = beside ? pair->reading() : *alone;
    SourceEncoding encoding;
    if (bom) {
        pass.bidi_found(reading.bidi());
        pass.fullwidth_found(reading.fullwidth());
        encoding.format = {Encoding::utf8, true, true};
        encoding.text_start = utf8_bom.size();
        return encoding;
    }
    const Utf8Check check = reading.validator().finish(); // the last bytes too
    pass.bidi_found(reading.bidi());
    pass.fullwidth_found(reading.fullwidth());
    pass.cp932_fullwidth_found(reading.cp932_fullwidth());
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

} // namespace mirutona::source
