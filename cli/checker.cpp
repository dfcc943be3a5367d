#include "checker.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/file_read.h"
#include "core/output_sink.h"
#include "core/report.h"
#include "core/source_check.h"

namespace mirutona {

namespace {

// Writes one file's report; returns whether it balances.
Result<bool, ReadError> report_file(OutputSink& out, const std::string& path, int fd)
{
    const auto summary = summarize_source(fd);
    if (!summary) return fail(summary.error());
    if (summary.value().balance.balanced()) {
        out.text() += path + ": " + balanced_text + "\n";
        return true;
    }
    const auto reported = report_problems(fd, summary.value(), [&](const Diagnostic& d) {
        if (d.kind == Diagnostic::Kind::bidi_control) return;
        out.text() += path + ":" + std::to_string(d.line) + ": " + diagnostic_text(d) + "\n";
        out.flush_if_full();
    });
    if (!reported) return fail(reported.error());
    return false;
}

} // namespace

int check_files(const CheckerOptions& options, std::FILE* out_file, std::FILE* err)
{
    OutputSink out([out_file](std::string_view text) { std::fwrite(text.data(), 1, text.size(), out_file); });
    bool unreadable = false;
    bool unbalanced = false;
    for (const std::string& path : options.files) {
        auto file = RegularFile::open(path);
        std::optional<ReadError> error;
        if (file) {
            const auto checked = options.csv ? write_csv(file.value().fd(), out) : report_file(out, path, file.value().fd());
            if (checked) unbalanced |= !checked.value();
            else error = checked.error();
        } else {
            error = file.error();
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
