// SPDX-License-Identifier: MIT
#include "core/report/text_lines.h"

#include <algorithm>

#include "core/report/source_pass.h"
#include "core/text/cp932_table.h"
#include "core/text/line_split.h"
#include "core/text/utf8.h"

namespace mirutona::source {

namespace {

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

} // namespace

TextLines::TextLines(int fd, const SourceEncoding& encoding, std::size_t piece_size)
    : encoding_(encoding)
    , reader_(fd, encoding.text_start, cut_for(encoding), piece_size)
{
}

Result<bool, ReadError> TextLines::next_line(std::string& line, std::size_t most)
{
    line.clear();
    return each_part([&](std::string_view part) {
        const std::size_t room = most + 1 - std::min(line.size(), most + 1);
        line.append(part.substr(0, room));
    });
}

Result<bool, ReadError> TextLines::copy_line(OutputSink& out)
{
    return each_part([&](std::string_view part) {
        append_quoted(out.text(), part);
        out.flush_if_full();
    });
}

template <class Take>
Result<bool, ReadError> TextLines::each_part(Take take)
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

bool TextLines::end_line(std::size_t end)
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

Result<bool, ReadError> TextLines::fill()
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

} // namespace mirutona::source
