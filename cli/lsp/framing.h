// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mirutona::lsp {

// One message as it came off the stream: its body, or why none could be taken.
struct Frame {
    enum class Kind {
        body,   // a body of Content-Length bytes
        broken, // headers without a usable Content-Length, or a body that never came whole
        end,    // end of input
    };
    Kind kind = Kind::end;
    std::string body;
    std::string why; // broken: what was wrong
};

// Reads messages framed as the language server protocol frames them:
// headers ending in an empty line ("\r\n\r\n"), Content-Length among them,
// then that many bytes. Whatever the stream holds, a message or a reason
// comes back: headers that are not headers are reported and skipped up to
// the next Content-Length; a body that does not come whole within `patience`
// is reported and dropped; a body longer than `most_body` is dropped.
class FrameReader {
public:
    FrameReader(int fd, std::size_t most_body, std::chrono::milliseconds patience = std::chrono::seconds(2));

    // Waits for the next message.
    Frame next();
    // Whether next() has a message (or the end) without waiting.
    bool ready();
    // Puts bytes back before what is still unread: the part of a broken body
    // that looks like the start of the next message.
    void unread(std::string_view bytes);

private:
    std::optional<Frame> take();            // from what is buffered, if a whole message is there
    bool fill(std::chrono::milliseconds wait); // reads what comes within `wait`; false if nothing did
    Frame drop_partial();

    int fd_;
    std::size_t most_body_;
    std::chrono::milliseconds patience_;
    std::string buffer_;
    std::size_t start_ = 0; // unread bytes begin here
    bool eof_ = false;
    std::size_t skip_ = 0; // bytes of a body too long still to be thrown away
    std::size_t body_at_ = 0; // with a body's length known: where it starts
    std::optional<std::size_t> body_length_;
    std::optional<Frame> pending_;
};

// Writes one message with its header; false when the other end is gone.
bool write_frame(int fd, std::string_view body);

// Where a body that failed to parse seems to hold the start of the next
// message (a Content-Length that was too large swallowed it): the offset of
// "Content-Length" or of a prefix of it at the body's end, after offset 0.
std::optional<std::size_t> next_header_in(std::string_view body);

} // namespace mirutona::lsp
