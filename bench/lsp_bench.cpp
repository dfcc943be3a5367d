// SPDX-License-Identifier: MIT
// The language server re-checking the window's largest text (32767 lines,
// about 1 MB) after a one-character edit: the check and the diagnostics alone,
// and the whole round trip of a didChange through the server to its
// publishDiagnostics. Balanced, and with one '}' lost, when the note's finder
// reads the text twice more.
#include <cerrno>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "cli/lsp/diagnostics.h"
#include "cli/lsp/document.h"
#include "cli/lsp/server.h"
#include "generate.h"

namespace {

using namespace mirutona;

// The generated text, or the same with the '}' that stands alone on a line
// near its middle taken out.
const std::string& text(int lost)
{
    static const std::string balanced = bench::generate_c(32767);
    static const std::string missing = [] {
        std::string t = balanced;
        for (std::size_t at = t.find("\n}\n", t.size() / 2); at != std::string::npos;) {
            t.erase(at + 1, 1);
            break;
        }
        return t;
    }();
    return lost ? missing : balanced;
}

// The middle line, where the edits go.
lsp::Position middle(const lsp::Document& doc) { return {static_cast<std::int64_t>(doc.line_count() / 2), 0}; }

void CheckAndDiagnostics(benchmark::State& state)
{
    lsp::Document doc(text(static_cast<int>(state.range(0))));
    lsp::TextChecker checker;
    const std::size_t at = doc.offset_of(middle(doc), lsp::PositionEncoding::utf16);
    bool space = false;
    std::size_t size = 0;
    for (auto _ : state) {
        // A space typed at the start of the middle line, then taken away again.
        if (space) doc.replace(at, at + 1, "");
        else doc.replace(at, at, " ");
        space = !space;
        const lsp::CheckedText checked = checker.check(doc.text(), {});
        const std::string json = lsp::diagnostics_json(checked, doc, "file:///bench.c", lsp::PositionEncoding::utf16);
        size = json.size();
        benchmark::DoNotOptimize(json.data());
    }
    state.counters["diagnostics_bytes"] = static_cast<double>(size);
}
BENCHMARK(CheckAndDiagnostics)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void write_all(int fd, const std::string& s)
{
    for (std::size_t done = 0; done < s.size();) {
        const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::string frame(const std::string& body) { return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body; }

// Reads messages until a publishDiagnostics.
void until_published(int fd, std::string& buffer)
{
    while (true) {
        const std::size_t head = buffer.find("\r\n\r\n");
        if (head != std::string::npos) {
            const std::size_t length = std::stoul(buffer.substr(16, head - 16));
            if (buffer.size() >= head + 4 + length) {
                const bool published = buffer.compare(head + 4, length, "publishDiagnostics") != 0 &&
                                       buffer.substr(head + 4, length).find("publishDiagnostics") != std::string::npos;
                buffer.erase(0, head + 4 + length);
                if (published) return;
                continue;
            }
        }
        char chunk[1 << 16];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) return;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

void DidChangeRoundTrip(benchmark::State& state)
{
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return state.SkipWithError("no pipe");
    std::thread server([r = in[0], w = out[1]] { lsp::Server(r, w).run(); });
    std::string buffer;
    const auto quote = [](const std::string& s) {
        std::string q = "\"";
        for (const char c : s) {
            if (c == '"' || c == '\\') q += '\\';
            if (c == '\n') q += "\\n";
            else if (c == '\t') q += "\\t";
            else if (c == '\r') q += "\\r";
            else q += c;
        }
        return q + '"';
    };
    write_all(in[1], frame(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})"));
    write_all(in[1], frame(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///bench.c","languageId":"c","version":1,"text":)" +
                           quote(text(static_cast<int>(state.range(0)))) + "}}}"));
    until_published(out[0], buffer);
    const std::string line = std::to_string(lsp::Document(text(static_cast<int>(state.range(0)))).line_count() / 2);
    int version = 1;
    for (auto _ : state) {
        const bool add = version % 2 == 1;
        const std::string range = R"({"start":{"line":)" + line + R"(,"character":0},"end":{"line":)" + line +
                                  R"(,"character":)" + (add ? "0" : "1") + "}}";
        write_all(in[1], frame(R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///bench.c","version":)" +
                               std::to_string(++version) + R"(},"contentChanges":[{"range":)" + range + R"(,"text":")" + (add ? " " : "") + "\"}]}}"));
        until_published(out[0], buffer);
    }
    write_all(in[1], frame(R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})"));
    write_all(in[1], frame(R"({"jsonrpc":"2.0","method":"exit"})"));
    server.join();
    for (const int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
}
BENCHMARK(DidChangeRoundTrip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
