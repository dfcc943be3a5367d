// SPDX-License-Identifier: MIT
// The language server on any stream of bytes: framing, JSON-RPC, documents,
// positions in every encoding, diagnostics and code actions (with a fix that
// puts the brace back where the note says) must never crash, hang or leak.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <optional>

#include "cli/lsp/server.h"

using namespace mirutona;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int in = ::memfd_create("fuzz-lsp-in", MFD_CLOEXEC);
    const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (in < 0 || out < 0) return 0;
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(in, data + done, size - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::lseek(in, 0, SEEK_SET);
    lsp::ServerOptions options;
    options.patience = std::chrono::milliseconds(0);
    options.find_fix = [](const Diagnostic& note, std::string_view, const ScanRules&) {
        return std::optional(lsp::NoteFix{note.line, note.byte, "", note.brace == '{' ? " {" : "} "});
    };
    lsp::Server(in, out, options).run();
    ::close(in);
    ::close(out);
    return 0;
}
