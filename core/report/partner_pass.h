// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "core/check/open_braces.h"
#include "core/check/reading_scan.h"
#include "core/check/scan_rules.h"
#include "core/chunked_array.h"
#include "core/files/piece_reader.h"

namespace mirutona::source {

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
    void piece(const Piece& p) { scan_.piece(p); }
    void bidi_found(bool) {}
    void fullwidth_found(bool) {}
    void cp932_fullwidth_found(bool) {}
    PartnerSink& partners() { return scan_.left(); }

private:
    ReadingScan<PartnerSink> scan_;
};

} // namespace mirutona::source
