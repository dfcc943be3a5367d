// SPDX-License-Identifier: MIT
#include "core/report/fullwidth_finder.h"

#include "core/text/cp932_table.h"
#include "core/text/fullwidth.h"

namespace mirutona::source {

FullwidthFinder::FullwidthFinder(const SourceEncoding& encoding, const ScanRules& rules)
    : cp932_(is_cp932(encoding))
    , rules_(rules)
    , scanner_(*this, rules)
{
}

const std::vector<FullwidthFinder::Found>& FullwidthFinder::piece(const Piece& p)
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
    const bool indent_at_end = in_indent(u, p.scan);

    copy_.assign(p.data, p.data + p.avail);
    if (cp932_) mask_trail_bytes(copy_.data(), p.scan, rules_.literals);
    for (const Found& f : found_) copy_[f.offset] = '{';
    next_ = 0;
    scanner_.feed(copy_.data(), p.scan, p.avail, p.before);
    indent_at_start_ = indent_at_end;
    return found_;
}

void FullwidthFinder::open(std::int64_t, const char* at)
{
    const auto offset = static_cast<std::size_t>(at - copy_.data());
    while (next_ < found_.size() && found_[next_].offset < offset) ++next_;
    if (next_ < found_.size() && found_[next_].offset == offset) found_[next_].counted = true;
}

// Whether only spaces, tabs and ideographic spaces stand between the last
// line break before `at` and `at`.
bool FullwidthFinder::in_indent(const unsigned char* u, std::size_t at) const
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

} // namespace mirutona::source
