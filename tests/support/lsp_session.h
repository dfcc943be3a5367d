// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace mirutona::test {

// A language server on the other end of two pipes: the built program, or a
// server run in a thread of the test. Messages go in framed; what comes back
// is read frame by frame, with a time limit so that a server that hangs fails
// the test instead of stopping it.
class LspSession {
public:
    // Spawns the program with these arguments.
    explicit LspSession(const std::vector<std::string>& argv);
    // Runs `serve(in, out)` in a thread; it returns the exit status.
    explicit LspSession(std::function<int(int in, int out)> serve);
    ~LspSession();
    LspSession(const LspSession&) = delete;
    LspSession& operator=(const LspSession&) = delete;

    void send(const nlohmann::json& message);
    void send_raw(const std::string& bytes);
    static std::string frame(const nlohmann::json& message);

    // The next message; null after the time limit or at the end of output.
    nlohmann::json next(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Messages until one that `wanted` accepts, which is returned (null if none came).
    nlohmann::json until(const std::function<bool(const nlohmann::json&)>& wanted,
                         std::chrono::milliseconds limit = std::chrono::seconds(10));
    nlohmann::json response(const nlohmann::json& id);
    // The params of the next publish for uri.
    nlohmann::json diagnostics(const std::string& uri, std::chrono::milliseconds limit = std::chrono::seconds(10));

    // Closes the server's input and waits for it to end: its exit status, or
    // -1 if it did not end within the limit.
    int finish(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Waits for the server to end without closing its input.
    int wait(std::chrono::milliseconds limit = std::chrono::seconds(10));

    // initialize with these params, then initialized; returns the result.
    nlohmann::json initialize(const nlohmann::json& params = {{"capabilities", nlohmann::json::object()}});

private:
    int to_ = -1;
    int from_ = -1;
    int pid_ = -1;
    std::thread thread_;
    int thread_status_ = -1;
    std::atomic<bool> thread_done_{false};
    std::string buffer_;
    int next_id_ = 1000;
};

} // namespace mirutona::test
