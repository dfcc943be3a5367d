// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <map>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "cli/checker.h"
#include "cli/lsp/code_actions.h"
#include "cli/lsp/diagnostics.h"
#include "cli/lsp/document.h"
#include "cli/lsp/framing.h"

namespace mirutona::lsp {

struct ServerOptions {
    bool ignore_literals = false; // until the client's settings say otherwise
    FixFinder find_fix = checker_fix;
    std::chrono::milliseconds patience = std::chrono::seconds(2); // for a message that stops halfway
};

// The most a message may hold: a document at the checker's limit, even if
// every byte of it were written as a JSON escape.
inline constexpr std::size_t most_message_bytes = 6 * most_stdin_bytes + (std::size_t{1} << 20);

// A language server over two descriptors: the brace check of every open C,
// header and Java document, published as diagnostics on every change, and
// the fix of the note as a quick fix. Changes that arrive while a check runs
// are taken together: a document is checked when no message is waiting.
class Server {
public:
    Server(int in, int out, ServerOptions options = {});

    // Serves until `exit` or the end of input; returns the exit status: 0
    // after `shutdown`, 1 without (or when the client can no longer be written to).
    int run();

private:
    struct Open {
        std::string language_id;
        std::int64_t version = 0;
        Document doc;
        bool checked_language = false;
        bool java = false;
        bool dirty = true;
        CheckedText checked;
    };

    void handle(const std::string& body);
    void request(const std::string& id, const std::string& method, const nlohmann::json& params);
    void notification(const std::string& method, const nlohmann::json& params);
    std::string initialize(const nlohmann::json& params);
    std::string code_action(const nlohmann::json& params);
    void did_open(const nlohmann::json& params);
    void did_change(const nlohmann::json& params);
    void did_save(const nlohmann::json& params);
    void did_close(const nlohmann::json& params);
    void did_change_configuration(const nlohmann::json& params);
    void publish_changed();
    void check(const std::string& uri, Open& open);
    ScanRules rules_for(const Open& open) const;

    void send(const std::string& body);
    void respond(const std::string& id, const std::string& result);
    void respond_error(const std::string& id, int code, const std::string& message);
    void log(const std::string& message);

    enum class State { fresh, running, shut_down };

    FrameReader reader_;
    int out_;
    ServerOptions options_;
    State state_ = State::fresh;
    PositionEncoding encoding_ = PositionEncoding::utf16;
    bool ignore_literals_;
    std::map<std::string, Open> docs_;
    TextChecker checker_;
    bool out_broken_ = false;
    bool exit_ = false;
    int exit_status_ = 1;
};

// `mirutona-check --lsp`: the server over standard input and output.
int run_language_server(bool ignore_literals);

} // namespace mirutona::lsp
