// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/files/file_read.h"
#include "core/files/piece_reader.h"
#include "core/output_sink.h"
#include "core/report/source_summary.h"
#include "core/result.h"

namespace mirutona::source {

// The lines of the file's text as the window decodes it, read one after the other.
class TextLines {
public:
    TextLines(int fd, const SourceEncoding& encoding, std::size_t piece_size);

    // The next line, or its first `most` + 1 bytes when it is longer; false
    // when no line is left.
    Result<bool, ReadError> next_line(std::string& line, std::size_t most);

    // Appends the next line with every double quote doubled; false when no line is left.
    Result<bool, ReadError> copy_line(OutputSink& out);

private:
    // Hands the next line to `take` in the parts the pieces cut it into;
    // false when no line is left.
    template <class Take>
    Result<bool, ReadError> each_part(Take take);

    // Moves past the line that ends at `end` (or goes on in the next piece);
    // whether it ended here.
    bool end_line(std::size_t end);

    Result<bool, ReadError> fill();

    SourceEncoding encoding_;
    PieceReader reader_;
    std::string decoded_;
    std::string_view text_;
    std::size_t pos_ = 0;
    bool skip_lf_ = false; // a CR ended the last piece
};

} // namespace mirutona::source
