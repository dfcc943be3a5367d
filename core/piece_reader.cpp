#include "piece_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <unistd.h>

#include "cp932_table.h"
#include "utf8.h"

namespace mirutona {

PieceReader::PieceReader(int fd, std::uint64_t start, PieceCut cut, std::size_t size)
    : fd_(fd)
    , read_at_(start)
    , cut_(cut)
    , buffer_(std::max<std::size_t>(size, 16))
    , offset_(start)
{
}

Result<bool, ReadError> PieceReader::next(Piece& piece)
{
    // What followed the last piece comes first.
    if (consumed_ > 0) {
        before_ = buffer_[consumed_ - 1];
        std::memmove(buffer_.data(), buffer_.data() + consumed_, have_ - consumed_);
        have_ -= consumed_;
        offset_ += consumed_;
        consumed_ = 0;
    }
    while (!eof_ && have_ < buffer_.size()) {
        const ssize_t got = ::pread(fd_, buffer_.data() + have_, buffer_.size() - have_, static_cast<off_t>(read_at_));
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(ReadError{ReadError::Code::cannot_read, errno});
        }
        if (got == 0) eof_ = true;
        have_ += static_cast<std::size_t>(got);
        read_at_ += static_cast<std::uint64_t>(got);
    }
    if (have_ == 0) return false;

    std::size_t scan = have_;
    if (!eof_) {
        // Keep at least the last byte to look ahead at; never split a character.
        const std::size_t at = have_ - 1;
        switch (cut_) {
        case PieceCut::anywhere:
            scan = at;
            break;
        case PieceCut::utf8:
            scan = utf8_char_start_before(std::string_view(buffer_.data(), have_), at);
            break;
        case PieceCut::cp932:
            scan = cp932_char_start_before(buffer_.data(), have_, at);
            break;
        }
        if (scan == 0) scan = at;
    }
    consumed_ = scan;
    piece = Piece{buffer_.data(), scan, have_, offset_, before_, eof_};
    return true;
}

} // namespace mirutona
