#include "checker.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/check_results.h"
#include "core/csv.h"
#include "core/decode.h"
#include "core/file_check.h"
#include "core/file_read.h"
#include "core/line_split.h"
#include "core/report.h"

namespace mirutona {

namespace {

// Collects output and hands it to the stream in large pieces.
class Output {
public:
    explicit Output(std::FILE* f) : f_(f) {}
    std::string& buffer() { return buf_; }
    void flush_if_full()
    {
        if (buf_.size() >= (1u << 20)) flush();
    }
    void flush()
    {
        if (!buf_.empty()) std::fwrite(buf_.data(), 1, buf_.size(), f_);
        buf_.clear();
    }

private:
    std::FILE* f_;
    std::string buf_;
};

bool write_report(Output& out, const std::string& path, const Balance& balance)
{
    for (const ReportEntry& entry : report(balance)) {
        std::string& b = out.buffer();
        b += path;
        b += ':';
        if (entry.line != 0) {
            b += std::to_string(entry.line);
            b += ':';
        }
        b += ' ';
        b += entry.text;
        b += '\n';
    }
    return balance.balanced();
}

bool write_csv(Output& out, std::string_view text)
{
    const CheckResults results(scan_text(text), static_cast<int>(count_lines(text)));
    LineCursor cursor(text);
    std::string_view line;
    for (int r = 1; cursor.next(line); ++r) {
        append_csv_record(out.buffer(), r, results.brace_info(r), line);
        out.flush_if_full();
    }
    return results.balance().balanced();
}

} // namespace

int check_files(const CheckerOptions& options, std::FILE* out_file, std::FILE* err)
{
    Output out(out_file);
    bool unreadable = false;
    bool unbalanced = false;
    for (const std::string& path : options.files) {
        std::optional<ReadError> error;
        if (options.csv) {
            // The CSV needs every line with its partners, so the whole text is read.
            auto bytes = read_regular_file(path);
            if (bytes) unbalanced |= !write_csv(out, decode_bytes(std::move(bytes).value()).text);
            else error = bytes.error();
        } else {
            const auto balance = check_file(path);
            if (balance) unbalanced |= !write_report(out, path, balance.value());
            else error = balance.error();
        }
        if (error) {
            out.flush(); // keep the order of what went before
            std::fprintf(err, "mirutona-check: %s: %s\n", path.c_str(), describe(*error).c_str());
            unreadable = true;
        }
        out.flush_if_full();
    }
    out.flush();
    if (std::fflush(out_file) != 0 || std::ferror(out_file)) {
        std::fprintf(err, "mirutona-check: cannot write the output: %s\n", std::strerror(errno));
        return exit_trouble;
    }
    if (unreadable) return exit_trouble;
    return unbalanced ? exit_unbalanced : exit_balanced;
}

} // namespace mirutona
