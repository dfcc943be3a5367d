// SPDX-License-Identifier: MIT
#include "diagnostics.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "cli/checker.h"
#include "cli/formatter.h"
#include "cli/json_text.h"
#include "core/decimal.h"

namespace mirutona::lsp {

namespace {

// The note's links to the errors it explains stop here: a text of thousands
// of open braces would otherwise repeat them all in one diagnostic.
constexpr std::size_t most_related = 16;

int store_fd()
{
    int fd = static_cast<int>(::syscall(SYS_memfd_create, "mirutona-lsp", MFD_CLOEXEC));
    if (fd >= 0) return fd;
    const char* tmp = std::getenv("TMPDIR");
    return ::open(tmp && *tmp ? tmp : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

bool write_all(int fd, std::string_view text)
{
    if (::ftruncate(fd, 0) != 0) return false;
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t put = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

int severity_of(Diagnostic::Kind kind)
{
    const std::string_view s = severity_name(kind);
    return s == "error" ? 1 : s == "warning" ? 2 : 3;
}

void append_position(std::string& out, const Position& p)
{
    out.append("{\"line\":");
    append_decimal(out, p.line);
    out.append(",\"character\":");
    append_decimal(out, p.character);
    out += '}';
}

void append_location(std::string& out, const std::string& uri, const Range& r, std::string_view message)
{
    out.append("{\"location\":{\"uri\":");
    append_json_string(out, uri);
    out.append(",\"range\":");
    append_range(out, r);
    out.append("},\"message\":");
    append_json_string(out, message);
    out += '}';
}

} // namespace

TextChecker::~TextChecker()
{
    if (fd_ >= 0) ::close(fd_);
}

CheckedText TextChecker::check(std::string_view text, const ScanRules& rules)
{
    CheckedText out;
    out.bom = text.starts_with("\xEF\xBB\xBF");
    if (text.size() > most_stdin_bytes) {
        out.trouble = "the document is longer than " + std::to_string(most_stdin_bytes >> 20) +
                      " MiB, the most mirutona-check reads from standard input; check it as a file";
        return out;
    }
    if (fd_ < 0) fd_ = store_fd();
    if (fd_ < 0 || !write_all(fd_, text)) {
        out.trouble = std::string("cannot keep the document in memory: ") + std::strerror(errno);
        return out;
    }
    const auto summary = summarize_source(fd_, rules);
    if (!summary) {
        out.trouble = describe(summary.error());
        return out;
    }
    const auto reported = report_problems(fd_, summary.value(), [&](const Diagnostic& d) { out.problems.push_back(d); });
    if (!reported) {
        out.problems.clear();
        out.trouble = describe(reported.error());
    }
    if (text.size() > (std::size_t{1} << 20)) (void)::ftruncate(fd_, 0); // no copy of a big text kept between checks
    return out;
}

std::size_t ProblemPlaces::byte_in_line(std::int64_t line, std::int64_t byte) const
{
    std::size_t b = byte > 0 ? static_cast<std::size_t>(byte - 1) : 0;
    if (bom_ && line == 1) b += 3;
    return b;
}

Position ProblemPlaces::at(std::int64_t line, std::int64_t byte)
{
    if (line < 1 || static_cast<std::uint64_t>(line) > doc_.line_count()) {
        return {std::max<std::int64_t>(line - 1, 0), 0};
    }
    const std::size_t l = static_cast<std::size_t>(line - 1);
    const std::string_view text = doc_.line(l);
    const std::size_t b = std::min(byte_in_line(line, byte), text.size());
    if (l != line_ || b < byte_) {
        line_ = l;
        byte_ = 0;
        units_ = 0;
    }
    units_ += units_of(text.substr(byte_, b - byte_), encoding_);
    byte_ = b;
    return {static_cast<std::int64_t>(l), units_};
}

Range ProblemPlaces::range_of(const Diagnostic& d)
{
    Range r;
    r.start = at(d.line, d.byte);
    r.end = r.start;
    if (d.line >= 1 && static_cast<std::uint64_t>(d.line) <= doc_.line_count()) {
        const std::string_view text = doc_.line(static_cast<std::size_t>(d.line - 1));
        const std::size_t b = byte_in_line(d.line, d.byte);
        if (b < text.size()) {
            std::size_t n = 1;
            while (b + n < text.size() && (static_cast<unsigned char>(text[b + n]) & 0xC0) == 0x80) ++n;
            r.end.character += units_of(text.substr(b, n), encoding_);
        } else if (static_cast<std::uint64_t>(d.line) < doc_.line_count()) {
            // At a line's end (where a lost '{' goes) the range takes the line
            // break: some clients move an empty range to the word before it.
            r.end = {d.line, 0};
        }
    }
    return r;
}

void append_range(std::string& out, const Range& r)
{
    out.append("{\"start\":");
    append_position(out, r.start);
    out.append(",\"end\":");
    append_position(out, r.end);
    out += '}';
}

std::string diagnostics_json(const CheckedText& checked, const Document& doc, const std::string& uri, PositionEncoding e)
{
    std::string out = "[";
    if (checked.trouble) {
        out.append("{\"range\":");
        append_range(out, {});
        out.append(",\"severity\":2,\"source\":\"mirutona\",\"code\":\"").append(not_checked_code).append("\",\"message\":");
        append_json_string(out, *checked.trouble);
        out.append("}]");
        return out;
    }
    ProblemPlaces places(doc, e, checked.bom);
    std::vector<Range> ranges;
    ranges.reserve(checked.problems.size());
    std::vector<std::size_t> notes; // of any kind: one, or two where two braces alike were lost
    for (const Diagnostic& d : checked.problems) {
        ranges.push_back(places.range_of(d));
        if (severity_of(d.kind) == 3) notes.push_back(ranges.size() - 1);
    }
    for (std::size_t i = 0; i < checked.problems.size(); ++i) {
        const Diagnostic& d = checked.problems[i];
        if (i > 0) out += ',';
        out.append("{\"range\":");
        append_range(out, ranges[i]);
        out.append(",\"severity\":");
        append_decimal(out, severity_of(d.kind));
        out.append(",\"source\":\"mirutona\",\"code\":\"").append(kind_name(d.kind)).append("\",\"message\":");
        append_json_string(out, diagnostic_text(d));
        const bool error = severity_of(d.kind) == 1;
        if (!notes.empty() && error) {
            out.append(",\"relatedInformation\":[");
            for (std::size_t k = 0; k < notes.size(); ++k) {
                if (k > 0) out += ',';
                append_location(out, uri, ranges[notes[k]], diagnostic_text(checked.problems[notes[k]]));
            }
            out += ']';
        } else if (std::find(notes.begin(), notes.end(), i) != notes.end()) {
            out.append(",\"relatedInformation\":[");
            std::size_t linked = 0;
            for (std::size_t k = 0; k < checked.problems.size() && linked < most_related; ++k) {
                if (severity_of(checked.problems[k].kind) != 1) continue;
                if (linked++ > 0) out += ',';
                append_location(out, uri, ranges[k], diagnostic_text(checked.problems[k]));
            }
            out += ']';
        }
        out += '}';
    }
    out += ']';
    return out;
}

} // namespace mirutona::lsp
