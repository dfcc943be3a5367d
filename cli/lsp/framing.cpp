// SPDX-License-Identifier: MIT
#include "framing.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <unistd.h>

namespace mirutona::lsp {

namespace {

// Headers are a few dozen bytes; more than this without an empty line is not a header.
constexpr std::size_t most_header = std::size_t{1} << 16;
constexpr std::string_view length_name = "content-length";

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Where `name` (lower case) starts in s, in any case.
std::size_t find_nocase(std::string_view s, std::string_view name)
{
    for (std::size_t i = 0; i + name.size() <= s.size(); ++i) {
        std::size_t k = 0;
        while (k < name.size() && lower(s[i + k]) == name[k]) ++k;
        if (k == name.size()) return i;
    }
    return std::string_view::npos;
}

// The value of Content-Length in a header block; why not, if it has none.
// Garbage before the name (the tail of a body that was shorter than said) is
// passed over.
bool content_length(std::string_view headers, std::size_t& length, std::string& why)
{
    const std::size_t at = find_nocase(headers, length_name);
    if (at == std::string_view::npos) {
        why = "a message without Content-Length";
        return false;
    }
    std::size_t i = at + length_name.size();
    while (i < headers.size() && headers[i] == ' ') ++i;
    if (i == headers.size() || headers[i] != ':') {
        why = "a Content-Length header without ':'";
        return false;
    }
    ++i;
    while (i < headers.size() && (headers[i] == ' ' || headers[i] == '\t')) ++i;
    const std::size_t digits = i;
    std::size_t value = 0;
    for (; i < headers.size() && headers[i] >= '0' && headers[i] <= '9'; ++i) {
        if (value > (std::size_t{1} << 40)) break; // far beyond any limit; no overflow
        value = value * 10 + static_cast<std::size_t>(headers[i] - '0');
    }
    while (i < headers.size() && (headers[i] == ' ' || headers[i] == '\t')) ++i;
    if (i == digits || (i < headers.size() && headers[i] != '\r' && headers[i] != '\n')) {
        why = "a Content-Length that is not a number";
        return false;
    }
    length = value;
    return true;
}

} // namespace

FrameReader::FrameReader(int fd, std::size_t most_body, std::chrono::milliseconds patience)
    : fd_(fd)
    , most_body_(most_body)
    , patience_(patience)
{
}

void FrameReader::unread(std::string_view bytes)
{
    body_length_.reset();
    buffer_.erase(0, start_);
    start_ = 0;
    buffer_.insert(0, bytes);
}

std::optional<Frame> FrameReader::take()
{
    if (skip_ > 0) {
        const std::size_t n = std::min(skip_, buffer_.size() - start_);
        start_ += n;
        skip_ -= n;
        if (skip_ > 0) return std::nullopt;
    }
    if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
        return std::nullopt;
    }
    if (!body_length_) {
        // Only the headers' bytes are searched: a body read in pieces is not searched again for each piece.
        const std::string_view unread(buffer_.data() + start_, std::min(buffer_.size() - start_, most_header + 4));
        const std::size_t end = unread.find("\r\n\r\n");
        if (end == std::string_view::npos) {
            if (unread.size() <= most_header) return std::nullopt;
            start_ = buffer_.size() - 3; // an end of headers may still be coming
            return Frame{Frame::Kind::broken, {}, "headers without an end"};
        }
        const std::size_t body_at = start_ + end + 4;
        std::size_t length = 0;
        std::string why;
        if (!content_length(unread.substr(0, end + 2), length, why)) {
            start_ = body_at;
            return Frame{Frame::Kind::broken, {}, why};
        }
        if (length > most_body_) {
            start_ = body_at;
            skip_ = length;
            return Frame{Frame::Kind::broken, {}, "a message of " + std::to_string(length) + " bytes, more than the " + std::to_string(most_body_) + " this server reads"};
        }
        body_at_ = body_at;
        body_length_ = length;
    }
    const std::size_t body_at = body_at_;
    const std::size_t length = *body_length_;
    if (buffer_.size() - body_at < length) return std::nullopt;
    body_length_.reset();
    Frame frame{Frame::Kind::body, buffer_.substr(body_at, length), {}};
    start_ = body_at + length;
    if (start_ == buffer_.size() || start_ >= (std::size_t{1} << 20)) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    return frame;
}

bool FrameReader::fill(std::chrono::milliseconds wait)
{
    pollfd p{fd_, POLLIN, 0};
    while (true) {
        const int ready = ::poll(&p, 1, wait.count() < 0 ? -1 : static_cast<int>(wait.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return false;
        break;
    }
    char chunk[1 << 16];
    while (true) {
        const ssize_t got = ::read(fd_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) eof_ = true;
        else buffer_.append(chunk, static_cast<std::size_t>(got));
        return true;
    }
}

Frame FrameReader::drop_partial()
{
    body_length_.reset();
    buffer_.clear();
    start_ = 0;
    return Frame{Frame::Kind::broken, {}, "a message that ended before its Content-Length"};
}

Frame FrameReader::next()
{
    if (pending_) {
        Frame f = std::move(*pending_);
        pending_.reset();
        return f;
    }
    while (true) {
        if (auto f = take()) return std::move(*f);
        const bool partial = start_ < buffer_.size() || skip_ > 0;
        if (eof_) {
            if (partial && skip_ == 0) return drop_partial();
            return Frame{};
        }
        if (!fill(partial && skip_ == 0 ? patience_ : std::chrono::milliseconds(-1))) return drop_partial();
    }
}

bool FrameReader::ready()
{
    if (pending_) return true;
    while (true) {
        if (auto f = take()) {
            pending_ = std::move(f);
            return true;
        }
        if (eof_) return true;
        if (!fill(std::chrono::milliseconds(0))) return false;
    }
}

bool write_frame(int fd, std::string_view body)
{
    std::string all = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    all.append(body);
    for (std::size_t done = 0; done < all.size();) {
        const ssize_t put = ::write(fd, all.data() + done, all.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

std::optional<std::size_t> next_header_in(std::string_view body)
{
    static constexpr std::string_view name = "Content-Length";
    for (std::size_t i = 1; i < body.size(); ++i) {
        const std::size_t n = std::min(name.size(), body.size() - i);
        if (body.compare(i, n, name, 0, n) == 0) return i;
    }
    return std::nullopt;
}

} // namespace mirutona::lsp
