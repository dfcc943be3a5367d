// SPDX-License-Identifier: MIT
#include "checker.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/decimal.h"
#include "core/files/file_read.h"
#include "core/files/file_write.h"
#include "core/hint/brace_fix.h"
#include "core/hint/fix_apply.h"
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

// One input on its way through the first pass and, where its problems are
// few enough to hold, the report's.
struct Job {
    const Input* input = nullptr;
    std::optional<RegularFile> file;
    int fd = -1;
    std::optional<SourceSummary> summary;
    std::optional<std::string> error;
    bool done = false;
    bool reported = false;                    // problems and report_error hold the report
    std::vector<Diagnostic> problems;
    std::optional<std::string> report_error; // why the report stopped after `problems`
};

// The most problems a worker holds for one file; a file with more is
// reported as it is read, in order, by the thread that writes the output.
constexpr std::size_t most_held_problems = 1024;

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
        // The folders are walked here, but for the check on every core, which
        // walks them as it goes.
        const bool walk_now = options_.fix || options_.format == OutputFormat::csv || std::thread::hardware_concurrency() <= 1;
        if (walk_now) inputs_ = expand_inputs(options_);
        if (std::find(options_.inputs.begin(), options_.inputs.end(), "-") != options_.inputs.end()) {
            auto kept = keep_stdin(options_.stdin_open);
            if (kept) stdin_fd_ = kept.value();
            else stdin_error_ = kept.error();
        }
        if (options_.fix) {
            fix_all();
        } else if (options_.format == OutputFormat::csv) {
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

    // Where a copy of a file's old bytes may go while it is rewritten in place.
    static std::vector<std::string> copy_dirs()
    {
        const char* tmp = std::getenv("TMPDIR");
        return {tmp && *tmp ? tmp : "/tmp"};
    }

    // The whole of a file, from its start.
    static Result<std::string, std::string> all_bytes(int fd)
    {
        std::string bytes;
        std::vector<char> buffer(1 << 16);
        for (off_t at = 0;;) {
            const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), at);
            if (got == 0) return bytes;
            if (got < 0) {
                if (errno == EINTR) continue;
                return fail(std::string("cannot read: ") + std::strerror(errno));
            }
            if (bytes.size() + static_cast<std::size_t>(got) > most_stdin) return fail(std::string("too large to fix"));
            bytes.append(buffer.data(), static_cast<std::size_t>(got));
            at += got;
        }
    }

    struct Fixed {
        std::string bytes;
        Diagnostic note;
    };

    // The file's bytes with its one fix, checked to balance; or why not.
    Result<Fixed, std::string> fixed_bytes(int fd, const SourceSummary& summary, const ScanRules& rules)
    {
        std::vector<Diagnostic> fixes;
        int lost = 0;
        const auto reported = report_problems(fd, summary, [&](const Diagnostic& d) {
            if (d.fix) fixes.push_back(d);
            if (d.kind == Diagnostic::Kind::lost_brace) ++lost;
        });
        if (!reported) return fail(describe(reported.error()));
        if (lost > 1) return fail(std::string("two braces are missing; the notes say where"));
        if (fixes.empty()) return fail(std::string("no note says where to put a brace back"));
        if (fixes.size() > 1) return fail(std::string("more than one note has a fix"));
        auto bytes = all_bytes(fd);
        if (!bytes) return fail(bytes.error());
        const SourceEncoding& e = summary.encoding;
        const bool cp932 = e.format.encoding == Encoding::cp932 && !e.ascii;
        auto fixed = apply_brace_fix(bytes.value(), e.text_start, *fixes.front().fix, cp932);
        if (!fixed) return fail(std::string("the fix's place is not in the file"));
        // The fixed text, checked again as a file of its own.
        std::string where;
        auto store = stdin_store(where);
        if (!store) return fail(store.error());
        const int copy = store.value();
        bool kept = true;
        for (std::size_t done = 0; done < fixed->size();) {
            const ssize_t put = ::write(copy, fixed->data() + done, fixed->size() - done);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                kept = false;
                break;
            }
            done += static_cast<std::size_t>(put);
        }
        const auto again = kept ? summarize_source(copy, rules) : Result<SourceSummary, ReadError>(fail(ReadError{ReadError::Code::cannot_read, errno}));
        ::close(copy);
        if (!again) return fail(std::string("cannot check the fixed text"));
        if (!again.value().balance.balanced()) return fail(std::string("the fixed text would not balance"));
        return Fixed{std::move(fixed).value(), fixes.front()};
    }

    // The place of a fix as the text format gives places.
    std::string fix_place(const std::string& path, const BraceFix& fix) const
    {
        std::string t = path + ":";
        append_decimal(t, fix.start.line);
        t += ':';
        append_decimal(t, options_.column_unit == ColumnUnit::byte ? fix.start.byte : fix.start.column);
        return t;
    }

    // Each input's fix, written in its place; standard input's text to the output.
    void fix_all()
    {
        const bool text_out = std::any_of(inputs_.begin(), inputs_.end(), [](const Input& i) { return i.from_stdin; });
        std::FILE* said = text_out ? err_ : out_file_;
        for (const Input& input : inputs_) {
            Job job;
            job.input = &input;
            open(job);
            if (job.error) {
                unreadable(input.path, *job.error);
                continue;
            }
            const ScanRules rules = rules_for(input);
            auto summary = summarize_source(job.fd, rules);
            if (!summary) {
                unreadable(input.path, describe(summary.error()));
                continue;
            }
            const bool balanced = summary.value().balance.balanced();
            std::optional<std::string> text; // standard input's, to be written out
            if (input.from_stdin) {
                auto bytes = all_bytes(job.fd);
                if (!bytes) {
                    unreadable(input.path, bytes.error());
                    continue;
                }
                text = std::move(bytes).value();
            }
            if (balanced) {
                if (text) out_.text().append(*text);
                continue;
            }
            auto fixed = fixed_bytes(job.fd, summary.value(), rules);
            std::string why;
            if (fixed && text) {
                text = fixed.value().bytes;
            } else if (fixed) {
                if (options_.before_fix_write) options_.before_fix_write(input.path);
                why = write_fix(input.path, job.file->identity(), fixed.value().bytes);
            } else {
                why = fixed.error();
            }
            if (text) out_.text().append(*text);
            if (fixed && why.empty()) {
                const Diagnostic& note = fixed.value().note;
                std::fprintf(said, "%s: fixed: %s\n", fix_place(input.path, *note.fix).c_str(), diagnostic_text(note).c_str());
            } else {
                std::fprintf(said, "%s: not fixed: %s\n", input.path.c_str(), why.c_str());
                unbalanced_ = true;
            }
        }
    }

    // Writes a file's fixed bytes through the same writer as the window's
    // save, unless it is no longer the file that was read; why not.
    std::string write_fix(const std::string& path, const FileIdentity& read, const std::string& bytes)
    {
        auto target = WriteTarget::open(path, false);
        if (!target) return target.error().code == WriteError::Code::not_writable ? "the file may not be written" : "cannot open the file to write";
        if (!target.value().exists() || target.value().identity() != read) return "the file changed since it was read";
        const auto written = target.value().write(bytes, copy_dirs());
        if (written) return {};
        switch (written.error().code) {
        case WriteError::Code::changed:
            return "the file changed since it was read";
        case WriteError::Code::restored:
            return "writing failed; the file is as it was";
        case WriteError::Code::not_restored:
            trouble_ = true;
            return "writing failed and the old bytes could not be put back: they are in " + written.error().copy;
        default:
            return std::string("cannot write the file") + (written.error().sys_errno ? std::string(": ") + std::strerror(written.error().sys_errno) : "");
        }
    }

    // The first pass of a file, and with `report` its report while its
    // problems are few. With `beside`, a large file is read in a thread of
    // its own while this one scans it (for a core that would else be idle).
    void first_pass(Job& job, bool report = true, bool beside = false)
    {
        open(job);
        if (job.error) return;
        constexpr std::size_t large = std::size_t{8} << 20;
        beside = beside && job.file && job.file->size() >= large;
        auto summary = summarize_source(job.fd, rules_for(*job.input), beside ? beside_piece_size : default_piece_size, beside);
        if (!summary) {
            job.error = describe(summary.error());
            return;
        }
        job.summary.emplace(std::move(summary).value());
        // More braces left open than are held: the output thread reports them as it reads.
        if (!report || job.summary->balance.open.size() >= most_held_problems) return;
        bool held = true;
        const auto reported = report_problems(job.fd, *job.summary, [&](const Diagnostic& d) {
            if (job.problems.size() < most_held_problems) job.problems.push_back(d);
            else held = false;
        });
        if (!held) {
            job.problems = {};
            return;
        }
        job.reported = true;
        if (!reported) job.report_error = describe(reported.error());
        job.file.reset(); // closes it
    }

    // The output of a job whose first pass is done, and what it holds let go.
    void write_out(Job& job)
    {
        report(job);
        job.file.reset(); // closes it
        job.summary.reset();
        job.problems = {};
    }

    // Every file on every core, ahead of the output, which is written here
    // in order. The walk of the folders goes on in a thread of its own and
    // lists each file as it reaches it, in path order; the cores take the
    // files one at a time from one counter, so that both stay busy from the
    // first file to the last whatever the files' sizes. How far they may go
    // ahead of the output is bounded in bytes (and in files that stay open),
    // not in files: one large file being written out must not leave the
    // other cores without work.
    void check_all()
    {
        formatter_->begin(out_);
        const bool folders = std::any_of(options_.inputs.begin(), options_.inputs.end(), [](const std::string& a) { return is_folder(a); });
        const std::size_t threads = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()),
                                                          folders ? ~std::size_t{0} : options_.inputs.size());
        if (threads <= 1) {
            if (inputs_.empty()) inputs_ = expand_inputs(options_);
            const bool beside = std::thread::hardware_concurrency() > 1;
            for (const Input& input : inputs_) {
                Job job;
                job.input = &input;
                first_pass(job, false, beside);
                write_out(job);
            }
            formatter_->end(out_);
            return;
        }
        Ahead ahead;
        std::thread walker([&] {
            std::size_t n = 0;
            walk_inputs(options_, [&](Input input) {
                ahead.wait_for_room(n);
                ahead.slot(n).fill(std::move(input));
                ahead.listed_one(++n);
            });
            ahead.walk_done();
        });
        const auto worker = [&] {
            while (true) {
                std::size_t i = 0;
                if (ahead.claim(i)) {
                    first_pass(*ahead.slot(i).job);
                    ahead.finished(i);
                } else if (!ahead.wait_for_work()) {
                    return;
                }
            }
        };
        // This thread is one of the cores' too: while the next file to write
        // is not done it checks one more rather than wait.
        std::vector<std::thread> pool;
        for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
        for (std::size_t i = 0; ahead.wait_listed(i); ++i) {
            Slot& s = ahead.slot(i);
            while (!s.done.load()) {
                std::size_t other = 0;
                if (ahead.claim(other)) {
                    first_pass(*ahead.slot(other).job);
                    ahead.finished(other);
                } else {
                    ahead.wait_done_or_work(s);
                }
            }
            write_out(*s.job);
            ahead.written_one(i);
        }
        walker.join();
        for (std::thread& t : pool) t.join();
        formatter_->end(out_);
    }

    // One listed input and its job, in a ring of them.
    struct Slot {
        Input input;
        std::optional<Job> job;
        std::uint64_t weight = 0;      // bytes the job stands for until it is written
        bool held_open = false;        // its file stays open until it is written
        std::atomic<bool> done{false}; // its first pass is over

        void fill(Input in)
        {
            input = std::move(in);
            job.emplace();
            job->input = &input;
            weight = 0;
            held_open = false;
            done.store(false);
        }
    };

    // What the walk listed and the cores have not yet written out, and how
    // far the threads are: the walk lists input `listed`, the cores take
    // input `next` and the output writes input `written`, in a ring of
    // `most_listed` slots. The counters are atomic, so that taking a file
    // costs no lock; a thread that must wait sleeps on a condition variable
    // (a wait that spins takes the core from the threads that have work),
    // and is woken only when it sleeps.
    class Ahead {
    public:
        // At most so many inputs listed and not yet written: memory stays small.
        static constexpr std::size_t most_listed = 2048;
        // The cores go at most so many bytes of files ahead of the output
        // (counting what a finished job holds), and keep at most so many
        // files open ahead of it; the file the output waits for is taken
        // whatever they hold.
        static constexpr std::uint64_t most_bytes = std::uint64_t{32} << 20;
        static constexpr std::size_t most_open = 16;

        Ahead() : slots_(std::make_unique<Slot[]>(most_listed)) {}

        Slot& slot(std::size_t i) { return slots_[i % most_listed]; }

        // The walk: until input n has a slot.
        void wait_for_room(std::size_t n)
        {
            if (n - written_.load() < most_listed) return;
            sleep(walk_sleeps_, walk_wakes_, [&] { return n - written_.load() <= most_listed / 2; });
        }
        void listed_one(std::size_t n)
        {
            listed_.store(n);
            // Only those that have taken every input listed so far wait for this one.
            if (next_.load() + 1 < n) return;
            wake(work_sleeps_, work_wakes_);
            wake(out_sleeps_, out_wakes_);
        }
        void walk_done()
        {
            walked_.store(true);
            wake(work_sleeps_, work_wakes_);
            wake(out_sleeps_, out_wakes_);
        }

        // A core takes the next input if it may; `i` is its number.
        bool claim(std::size_t& i)
        {
            std::size_t n = next_.load();
            while (true) {
                if (n >= listed_.load()) return false;
                if (n != written_.load() && (bytes_.load() >= most_bytes || open_.load() >= most_open)) return false;
                if (next_.compare_exchange_weak(n, n + 1)) {
                    i = n;
                    return true;
                }
            }
        }
        void finished(std::size_t i)
        {
            Slot& s = slot(i);
            s.weight = job_weight(*s.job);
            s.held_open = s.job->file.has_value();
            bytes_.fetch_add(s.weight);
            if (s.held_open) open_.fetch_add(1);
            s.done.store(true);
            wake(out_sleeps_, out_wakes_);
        }
        // A core with nothing to take: until it may take one (true) or all
        // are taken (false).
        bool wait_for_work()
        {
            const auto over = [&] { return walked_.load() && next_.load() >= listed_.load(); };
            const auto may = [&] {
                const std::size_t n = next_.load();
                return n < listed_.load() && (n == written_.load() || (bytes_.load() < most_bytes && open_.load() < most_open));
            };
            sleep(work_sleeps_, work_wakes_, [&] { return over() || may(); });
            return !over();
        }

        // The output: until input i is listed (true) or the walk ended before it (false).
        bool wait_listed(std::size_t i)
        {
            const auto ready = [&] { return walked_.load() || i < listed_.load(); };
            if (!ready()) sleep(out_sleeps_, out_wakes_, ready);
            return i < listed_.load();
        }
        // The output: until the job it waits for is done or a core could take another.
        void wait_done_or_work(const Slot& s)
        {
            sleep(out_sleeps_, out_wakes_, [&] {
                const std::size_t n = next_.load();
                return s.done.load() || (n < listed_.load() && bytes_.load() < most_bytes && open_.load() < most_open);
            });
        }
        void written_one(std::size_t i)
        {
            Slot& s = slot(i);
            bytes_.fetch_sub(s.weight);
            if (s.held_open) open_.fetch_sub(1);
            s.job.reset();
            s.input = Input{};
            written_.store(i + 1);
            // Workers that wait for the output to catch up; none that wait for the walk.
            if (next_.load() < listed_.load()) wake(work_sleeps_, work_wakes_);
            if (listed_.load() - (i + 1) <= most_listed / 2) wake(walk_sleeps_, walk_wakes_);
        }

    private:
        // The bytes a finished job stands for: its file's, and what it holds.
        static std::uint64_t job_weight(const Job& job)
        {
            std::uint64_t w = job.file ? job.file->size() : 0;
            if (job.summary && job.summary->open_places) w += job.summary->open_places->size() * sizeof(BracePlace);
            return w + job.problems.size() * sizeof(Diagnostic);
        }

        template <class Ready>
        void sleep(std::atomic<int>& sleeps, std::condition_variable& wakes, Ready ready)
        {
            std::unique_lock<std::mutex> hold(lock_);
            sleeps.fetch_add(1);
            while (!ready()) wakes.wait(hold);
            sleeps.fetch_sub(1);
        }
        // After a change that a sleeper may wait for (the change and this
        // look are ordered one after the other for every thread, so that a
        // thread about to sleep either sees the change or is seen here).
        void wake(std::atomic<int>& sleeps, std::condition_variable& wakes)
        {
            if (sleeps.load() == 0) return;
            const std::lock_guard<std::mutex> hold(lock_);
            wakes.notify_all();
        }

        std::unique_ptr<Slot[]> slots_;
        std::atomic<std::size_t> listed_{0};
        std::atomic<bool> walked_{false};
        std::atomic<std::size_t> next_{0};
        std::atomic<std::size_t> written_{0};
        std::atomic<std::uint64_t> bytes_{0};
        std::atomic<std::size_t> open_{0};
        std::mutex lock_;
        std::atomic<int> walk_sleeps_{0}, work_sleeps_{0}, out_sleeps_{0};
        std::condition_variable walk_wakes_, work_wakes_, out_wakes_;
    };

    void report(Job& job)
    {
        const std::string& path = job.input->path;
        if (!job.error) {
            const SourceSummary& summary = *job.summary;
            formatter_->file(out_, path, summary);
            if (job.reported) {
                for (const Diagnostic& d : job.problems) formatter_->problem(out_, path, d);
                formatter_->file_end(out_, path, summary);
                if (!job.report_error) unbalanced_ |= !summary.balance.balanced();
                else job.error = job.report_error;
            } else {
                const auto reported = report_problems(job.fd, summary, [&](const Diagnostic& d) { formatter_->problem(out_, path, d); });
                formatter_->file_end(out_, path, summary);
                if (reported) unbalanced_ |= !summary.balance.balanced();
                else job.error = describe(reported.error());
            }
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
