// SPDX-License-Identifier: MIT
#include "checker.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/files/file_read.h"
#include "format_csv.h"
#include "formatter.h"
#include "inputs.h"

namespace mirutona {

namespace {

constexpr std::size_t most_stdin = most_stdin_bytes;

std::string stdin_limit_text()
{
    return "standard input is longer than " + std::to_string(most_stdin >> 20) + " MiB; give it as a file";
}

// A file that holds standard input: in memory where the system allows, else
// unnamed in the temp folder. `where` says which, for messages.
Result<int, std::string> stdin_store(std::string& where)
{
    where = "memory";
    int fd = static_cast<int>(::syscall(SYS_memfd_create, "mirutona-stdin", MFD_CLOEXEC));
    if (fd >= 0) return fd;
    const char* tmp = std::getenv("TMPDIR");
    where = tmp && *tmp ? tmp : "/tmp";
    fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string name = where + "/mirutona-stdin-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) ::unlink(name.c_str());
    }
    if (fd < 0) return fail("cannot keep standard input in the temp folder " + where + ": " + std::strerror(errno));
    return fd;
}

// Standard input, read whole into a file that can be read again; the reason
// it cannot be otherwise.
Result<int, std::string> keep_stdin(bool stdin_open)
{
    if (!stdin_open) return fail(std::string("standard input is closed"));
    struct stat st {};
    if (::fstat(0, &st) != 0) return fail(std::string("cannot read standard input: ") + std::strerror(errno));
    std::string where;
    auto store = stdin_store(where);
    if (!store) return store;
    const int fd = store.value();
    const auto give_up = [fd](std::string why) {
        ::close(fd);
        return fail(std::move(why));
    };
    std::vector<char> buffer(1 << 16);
    std::size_t total = 0;
    while (true) {
        const ssize_t got = ::read(0, buffer.data(), buffer.size());
        if (got == 0) return fd;
        if (got < 0) {
            if (errno == EINTR) continue;
            return give_up(std::string("cannot read standard input: ") + std::strerror(errno));
        }
        total += static_cast<std::size_t>(got);
        if (total > most_stdin) return give_up(stdin_limit_text());
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(fd, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) return give_up("cannot keep standard input in " + (where == "memory" ? where : "the temp folder " + where) + ": " + std::strerror(errno));
            done += put;
        }
    }
}

// One input on its way through the first pass.
struct Job {
    const Input* input = nullptr;
    std::optional<RegularFile> file;
    int fd = -1;
    std::optional<SourceSummary> summary;
    std::optional<std::string> error;
    bool done = false;
};

class Run {
public:
    Run(const CheckerOptions& options, std::FILE* out, std::FILE* err)
        : options_(options)
        , out_file_(out)
        , err_(err)
        , out_([out](std::string_view text) { std::fwrite(text.data(), 1, text.size(), out); })
    {
    }

    int go()
    {
        inputs_ = expand_inputs(options_);
        for (const Input& input : inputs_) {
            if (input.from_stdin && stdin_fd_ < 0 && stdin_error_.empty()) {
                auto kept = keep_stdin(options_.stdin_open);
                if (kept) stdin_fd_ = kept.value();
                else stdin_error_ = kept.error();
            }
        }
        if (options_.format == OutputFormat::csv) {
            check_csv();
        } else {
            formatter_ = options_.format == OutputFormat::json    ? make_json_formatter(options_.column_unit)
                         : options_.format == OutputFormat::sarif ? make_sarif_formatter()
                                                                  : make_text_formatter(options_.quiet, options_.column_unit);
            check_all();
        }
        out_.flush();
        if (stdin_fd_ >= 0) ::close(stdin_fd_);
        if (std::fflush(out_file_) != 0 || std::ferror(out_file_)) {
            std::fprintf(err_, "mirutona-check: cannot write the output: %s\n", std::strerror(errno));
            return exit_trouble;
        }
        if (trouble_) return exit_trouble;
        return unbalanced_ ? exit_unbalanced : exit_balanced;
    }

private:
    ScanRules rules_for(const Input& input) const { return {options_.ignore_literals, input.language}; }

    // Opens the input; on failure, the reason.
    void open(Job& job)
    {
        const Input& input = *job.input;
        if (input.error) {
            job.error = *input.error;
        } else if (input.from_stdin) {
            if (stdin_fd_ >= 0) job.fd = stdin_fd_;
            else job.error = stdin_error_;
        } else {
            auto file = RegularFile::open(input.path, input.listed_regular);
            if (file) {
                job.file.emplace(std::move(file).value());
                job.fd = job.file->fd();
            } else {
                job.error = describe(file.error());
            }
        }
    }

    void unreadable(const std::string& path, const std::string& reason)
    {
        out_.flush(); // keep the order of what went before
        std::fflush(out_file_);
        std::fprintf(err_, "mirutona-check: %s: %s\n", path.c_str(), reason.c_str());
        trouble_ = true;
    }

    void check_csv()
    {
        for (const Input& input : inputs_) {
            Job job;
            job.input = &input;
            open(job);
            if (!job.error) {
                const bool several = inputs_.size() > 1;
                const auto balanced = write_csv_file(out_, job.fd, rules_for(input), several ? &input.path : nullptr);
                if (balanced) unbalanced_ |= !balanced.value();
                else job.error = describe(balanced.error());
            }
            if (job.error) unreadable(input.path, *job.error);
        }
    }

    // The first pass of every file on every core, a bounded number ahead of the
    // output; the second pass and the output in order, here.
    void check_all()
    {
        std::vector<Job> jobs(inputs_.size());
        for (std::size_t i = 0; i < jobs.size(); ++i) jobs[i].input = &inputs_[i];
        const std::size_t threads = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), jobs.size());
        const std::size_t ahead = std::max<std::size_t>(16, 4 * threads);
        std::vector<std::atomic<bool>> done(jobs.size());
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> written{0};

        const auto summarize = [&](Job& job) {
            open(job);
            if (job.error) return;
            auto summary = summarize_source(job.fd, rules_for(*job.input));
            if (summary) job.summary.emplace(std::move(summary).value());
            else job.error = describe(summary.error());
        };
        const auto worker = [&] {
            while (true) {
                const std::size_t i = next.fetch_add(1);
                if (i >= jobs.size()) return;
                for (std::size_t w = written.load(); i >= w + ahead; w = written.load()) written.wait(w);
                summarize(jobs[i]);
                done[i].store(true);
                done[i].notify_one();
            }
        };
        std::vector<std::thread> pool;
        if (threads > 1) {
            for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(worker);
        }

        formatter_->begin(out_);
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            Job& job = jobs[i];
            if (threads > 1) done[i].wait(false);
            else summarize(job);
            report(job);
            job.file.reset(); // closes it
            job.summary.reset();
            written.fetch_add(1);
            written.notify_all();
        }
        for (std::thread& t : pool) t.join();
        formatter_->end(out_);
    }

    void report(Job& job)
    {
        const std::string& path = job.input->path;
        if (!job.error) {
            const SourceSummary& summary = *job.summary;
            formatter_->file(out_, path, summary);
            const auto reported = report_problems(job.fd, summary, [&](const Diagnostic& d) { formatter_->problem(out_, path, d); });
            formatter_->file_end(out_, path, summary);
            if (reported) unbalanced_ |= !summary.balance.balanced();
            else job.error = describe(reported.error());
        }
        if (job.error) {
            formatter_->unreadable(out_, path, *job.error);
            unreadable(path, *job.error);
        }
        out_.flush_if_full();
    }

    const CheckerOptions& options_;
    std::FILE* out_file_;
    std::FILE* err_;
    OutputSink out_;
    std::unique_ptr<Formatter> formatter_;
    std::vector<Input> inputs_;
    int stdin_fd_ = -1;
    std::string stdin_error_;
    bool trouble_ = false;
    bool unbalanced_ = false;
};

} // namespace

int run_checker(const CheckerOptions& options, std::FILE* out, std::FILE* err) { return Run(options, out, err).go(); }

} // namespace mirutona
