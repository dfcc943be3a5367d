// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/files/file_read.h"
#include "core/result.h"

namespace mirutona {

// Where a piece may end.
enum class PieceCut {
    anywhere,
    utf8,  // never inside a character (or inside one ill-formed part)
    cp932, // never inside a two-byte character
};

// A window on a file: data[0, scan) are new, each byte handed out once;
// data[scan, avail) only follow them (a scan may look ahead) and come again
// at the start of the next piece.
struct Piece {
    char* data = nullptr;
    std::size_t scan = 0;
    std::size_t avail = 0;
    std::uint64_t offset = 0; // where data[0] is in the file
    char before = '\0';       // the byte before data[0]; '\0' at the start
};

// Reads a file in pieces from a given offset, by position, so that several
// readers can walk one file at once.
class PieceReader {
public:
    static constexpr std::size_t default_size = std::size_t{1} << 18;

    // `whole_escapes`: never between the '\' and the last hex digit of a Java
    // Unicode escape (\u007B), so that a scan finds each whole in one piece.
    // `kept`: how many pieces before the newest stay as they were (each in
    // a buffer of its own), so that another thread may still read them.
    PieceReader(int fd, std::uint64_t start, PieceCut cut, std::size_t size = default_size, bool whole_escapes = false,
                std::size_t kept = 0);
    ~PieceReader();
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;

    // The next piece; false when the file is used up.
    Result<bool, ReadError> next(Piece& piece);

private:
    std::size_t cut_before(std::size_t at) const; // a place at or before `at`, close to it, where a piece may end

    int fd_;
    std::uint64_t read_at_; // where the next read starts
    PieceCut cut_;
    bool whole_escapes_;
    std::unique_ptr<char[]> buffer_; // reused by the next reader of this thread
    std::vector<std::unique_ptr<char[]>> more_; // with `kept`: the pieces' turns go round these and buffer_
    std::size_t turn_ = 0;
    char* data_;                       // the buffer of the newest piece
    std::size_t size_;
    std::size_t have_ = 0;     // bytes in buffer_
    std::size_t consumed_ = 0; // of them, handed out as new in the last piece
    std::uint64_t offset_ = 0; // of buffer_[0]
    char before_ = '\0';
    bool eof_ = false;
};

} // namespace mirutona
