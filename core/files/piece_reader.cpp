// SPDX-License-Identifier: MIT
#include "core/files/piece_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "core/text/cp932_table.h"
#include "core/text/utf8.h"

namespace mirutona {

namespace {

// Buffers of the usual size, kept for the next reader: checking thousands of
// small files should not cost a fresh buffer (and its page faults) each.
thread_local std::vector<std::unique_ptr<char[]>> spare_buffers;

// Where a cut at `scan` would split a Java Unicode escape, the place of its
// '\' instead (when an ASCII byte comes before it, so that the cut stays
// between characters in any encoding); otherwise `scan`.
std::size_t before_escape(const char* p, std::size_t scan)
{
    const std::size_t reach = scan < 64 ? scan : 64;
    for (std::size_t back = 1; back <= reach; ++back) {
        const char c = p[scan - back];
        if (c == '\\') {
            const std::size_t at = scan - back;
            const bool escape = back == 1 || p[at + 1] == 'u';
            return escape && at > 0 && static_cast<unsigned char>(p[at - 1]) < 0x80 ? at : scan;
        }
        const bool part = c == 'u' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!part) return scan;
    }
    return scan;
}

} // namespace

std::size_t PieceReader::cut_before(std::size_t at) const
{
    switch (cut_) {
    case PieceCut::anywhere:
        return at;
    case PieceCut::utf8:
        return utf8_char_start_before(std::string_view(data_, have_), at);
    case PieceCut::cp932:
        return cp932_char_start_before(data_, have_, at);
    }
    return at;
}

PieceReader::PieceReader(int fd, std::uint64_t start, PieceCut cut, std::size_t size, bool whole_escapes, std::size_t kept)
    : fd_(fd)
    , read_at_(start)
    , cut_(cut)
    , whole_escapes_(whole_escapes)
    , size_(std::max<std::size_t>(size, 16))
    , offset_(start)
{
    if (size_ == default_size && !spare_buffers.empty()) {
        buffer_ = std::move(spare_buffers.back());
        spare_buffers.pop_back();
    } else {
        buffer_ = std::make_unique_for_overwrite<char[]>(size_);
    }
    for (std::size_t k = 0; k < kept; ++k) more_.push_back(std::make_unique_for_overwrite<char[]>(size_));
    data_ = buffer_.get();
}

PieceReader::~PieceReader()
{
    if (size_ == default_size && spare_buffers.size() < 4) spare_buffers.push_back(std::move(buffer_));
}

Result<bool, ReadError> PieceReader::next(Piece& piece)
{
    // What followed the last piece comes first.
    if (consumed_ > 0) {
        before_ = data_[consumed_ - 1];
        char* to = data_;
        if (!more_.empty()) { // the last piece stays where it is: on to the next buffer
            turn_ = (turn_ + 1) % (more_.size() + 1);
            to = turn_ == 0 ? buffer_.get() : more_[turn_ - 1].get();
        }
        std::memmove(to, data_ + consumed_, have_ - consumed_);
        data_ = to;
        have_ -= consumed_;
        offset_ += consumed_;
        consumed_ = 0;
    }
    while (!eof_ && have_ < size_) {
        const std::size_t wanted = size_ - have_;
        const ssize_t got = ::pread(fd_, data_ + have_, wanted, static_cast<off_t>(read_at_));
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(ReadError{ReadError::Code::cannot_read, errno});
        }
        // A regular file gives less than asked only at its end: no read more to learn that.
        if (static_cast<std::size_t>(got) < wanted) eof_ = true;
        have_ += static_cast<std::size_t>(got);
        read_at_ += static_cast<std::uint64_t>(got);
    }
    if (have_ == 0) return false;

    std::size_t scan = have_;
    if (!eof_) {
        // Keep at least the last byte to look ahead at; never split a character.
        const std::size_t at = have_ - 1;
        scan = cut_before(at);
        if (scan == 0) scan = at;
        // Nor an escape: then the cut comes before it, where a character starts.
        if (const std::size_t escape = whole_escapes_ ? before_escape(data_, scan) : scan; escape < scan) {
            const std::size_t before = cut_before(escape);
            if (before > 0) scan = before;
        }
    }
    consumed_ = scan;
    piece = Piece{data_, scan, have_, offset_, before_};
    return true;
}

} // namespace mirutona
