// SPDX-License-Identifier: MIT
#include "support/lsp_session.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace mirutona::test {

using nlohmann::json;
using namespace std::chrono;

LspSession::LspSession(const std::vector<std::string>& argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> args = argv;
    std::vector<char*> raw;
    for (auto& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ) == 0) pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
}

LspSession::LspSession(std::function<int(int in, int out)> serve)
{
    std::signal(SIGPIPE, SIG_IGN);
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    to_ = in[1];
    from_ = out[0];
    thread_ = std::thread([this, serve, r = in[0], w = out[1]] {
        thread_status_ = serve(r, w);
        ::close(r);
        ::close(w);
        thread_done_ = true;
    });
}

LspSession::~LspSession()
{
    if (to_ >= 0) ::close(to_);
    if (pid_ > 0) {
        if (wait(seconds(5)) == -1) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    if (thread_.joinable()) thread_.join();
    if (from_ >= 0) ::close(from_);
}

std::string LspSession::frame(const json& message)
{
    const std::string body = message.dump();
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

void LspSession::send(const json& message) { send_raw(frame(message)); }

void LspSession::send_raw(const std::string& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::write(to_, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        done += static_cast<std::size_t>(put);
    }
}

json LspSession::next(milliseconds limit)
{
    const auto deadline = steady_clock::now() + limit;
    while (true) {
        const std::size_t end = buffer_.find("\r\n\r\n");
        if (end != std::string::npos) {
            const std::size_t at = buffer_.find("Content-Length: ");
            const std::size_t length = std::stoul(buffer_.substr(at + 16, end - at - 16));
            if (buffer_.size() >= end + 4 + length) {
                json message = json::parse(buffer_.substr(end + 4, length));
                buffer_.erase(0, end + 4 + length);
                return message;
            }
        }
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0) return nullptr;
        pollfd p{from_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char chunk[1 << 16];
        const ssize_t got = ::read(from_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return nullptr;
        buffer_.append(chunk, static_cast<std::size_t>(got));
    }
}

json LspSession::until(const std::function<bool(const json&)>& wanted, milliseconds limit)
{
    const auto deadline = steady_clock::now() + limit;
    while (true) {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0) return nullptr;
        json m = next(left);
        if (m.is_null()) return nullptr;
        if (wanted(m)) return m;
    }
}

json LspSession::response(const json& id)
{
    return until([&](const json& m) { return m.contains("id") && m["id"] == id && !m.contains("method"); });
}

json LspSession::diagnostics(const std::string& uri, milliseconds limit)
{
    const json m = until([&](const json& m) {
        return m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri;
    }, limit);
    return m.is_null() ? m : m["params"];
}

int LspSession::wait(milliseconds limit)
{
    const auto deadline = steady_clock::now() + limit;
    while (steady_clock::now() < deadline) {
        if (pid_ > 0) {
            int status = 0;
            const pid_t got = ::waitpid(pid_, &status, WNOHANG);
            if (got == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        } else if (thread_.joinable()) {
            if (thread_done_) {
                thread_.join();
                return thread_status_;
            }
        } else {
            return -1;
        }
        std::this_thread::sleep_for(milliseconds(5));
    }
    return -1;
}

int LspSession::finish(milliseconds limit)
{
    if (to_ >= 0) ::close(to_);
    to_ = -1;
    return wait(limit);
}

json LspSession::initialize(const json& params)
{
    const int id = next_id_++;
    send({{"jsonrpc", "2.0"}, {"id", id}, {"method", "initialize"}, {"params", params}});
    json r = response(id);
    send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
    return r.is_null() ? r : r["result"];
}

} // namespace mirutona::test
