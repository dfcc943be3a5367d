// SPDX-License-Identifier: MIT
#include "server.h"

#include <csignal>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "cli/inputs.h"
#include "cli/json_text.h"
#include "core/version.h"

namespace mirutona::lsp {

namespace {

using nlohmann::json;

// JSON-RPC's and the protocol's error codes.
constexpr int parse_error = -32700;
constexpr int invalid_request = -32600;
constexpr int method_not_found = -32601;
constexpr int invalid_params = -32602;
constexpr int internal_error = -32603;
constexpr int server_not_initialized = -32002;

// Parameters that are not what the method takes.
struct InvalidParams : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Changes taken together before the documents are checked anyway, so that a
// client that never pauses still sees its diagnostics.
constexpr int most_unchecked_messages = 256;

std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

const json& member(const json& j, const char* name)
{
    if (!j.is_object()) throw InvalidParams(std::string("an object with \"") + name + "\" expected");
    const auto it = j.find(name);
    if (it == j.end()) throw InvalidParams(std::string("\"") + name + "\" missing");
    return *it;
}

const json* optional_member(const json& j, const char* name)
{
    if (!j.is_object()) return nullptr;
    const auto it = j.find(name);
    return it == j.end() || it->is_null() ? nullptr : &*it;
}

std::string string_member(const json& j, const char* name)
{
    const json& v = member(j, name);
    if (!v.is_string()) throw InvalidParams(std::string("\"") + name + "\" is not a string");
    return v.get<std::string>();
}

// A count of the protocol (line, character, version): an integer from 0;
// beyond what 64 bits hold, the most they do.
std::int64_t count_member(const json& j, const char* name)
{
    const json& v = member(j, name);
    if (v.is_number_unsigned()) return static_cast<std::int64_t>(std::min<std::uint64_t>(v.get<std::uint64_t>(), INT64_MAX));
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return v.get<std::int64_t>();
    throw InvalidParams(std::string("\"") + name + "\" is not an integer from 0");
}

Position position_param(const json& j) { return {count_member(j, "line"), count_member(j, "character")}; }

Range range_param(const json& j) { return {position_param(member(j, "start")), position_param(member(j, "end"))}; }

bool before(const Position& a, const Position& b) { return a.line < b.line || (a.line == b.line && a.character < b.character); }

// C, header and Java documents, known by their language or their name.
bool is_checked_language(const std::string& language_id, const std::string& uri)
{
    return language_id == "c" || language_id == "java" || is_source_name(uri.substr(0, uri.find_first_of("?#")));
}

bool is_java(const std::string& language_id, const std::string& uri)
{
    return language_id == "java" || language_of(uri) == Language::java;
}

// ignoreLiterals in the server's settings, under "mirutona" or at the top.
std::optional<bool> ignore_literals_setting(const json& settings)
{
    if (const json* ours = optional_member(settings, "mirutona")) {
        if (const json* v = optional_member(*ours, "ignoreLiterals"); v && v->is_boolean()) return v->get<bool>();
    }
    if (const json* v = optional_member(settings, "ignoreLiterals"); v && v->is_boolean()) return v->get<bool>();
    return std::nullopt;
}

} // namespace

Server::Server(int in, int out, ServerOptions options)
    : reader_(in, most_message_bytes, options.patience)
    , out_(out)
    , options_(std::move(options))
    , ignore_literals_(options_.ignore_literals)
{
}

int Server::run()
{
    int unchecked = 0;
    while (!exit_ && !out_broken_) {
        Frame frame = reader_.next();
        if (frame.kind == Frame::Kind::end) break;
        if (frame.kind == Frame::Kind::broken) respond_error("null", parse_error, "cannot read the message: " + frame.why);
        else handle(frame.body);
        if (exit_ || out_broken_) break;
        if (++unchecked >= most_unchecked_messages || !reader_.ready()) {
            publish_changed();
            unchecked = 0;
        }
    }
    if (out_broken_) return 1;
    return state_ == State::shut_down ? 0 : 1;
}

void Server::handle(const std::string& body)
{
    json message = json::parse(body, nullptr, false);
    if (message.is_discarded()) {
        respond_error("null", parse_error, "the message is not JSON");
        if (const auto next = next_header_in(body)) reader_.unread(std::string_view(body).substr(*next));
        return;
    }
    if (!message.is_object()) {
        respond_error("null", invalid_request, "a message is a JSON object");
        return;
    }
    const auto method = message.find("method");
    const auto id = message.find("id");
    std::string id_text = "null";
    if (id != message.end()) {
        if (!id->is_string() && !id->is_number_integer()) {
            respond_error("null", invalid_request, "an id is an integer or a string");
            return;
        }
        id_text = dump(*id);
    }
    if (method == message.end()) return; // an answer to a request; this server sends none
    if (!method->is_string()) {
        respond_error(id_text, invalid_request, "a method is a string");
        return;
    }
    const auto params_at = message.find("params");
    static const json none;
    const json& params = params_at == message.end() ? none : *params_at;
    const std::string name = method->get<std::string>();
    const bool is_request = id != message.end();
    try {
        if (is_request) request(id_text, name, params);
        else notification(name, params);
    } catch (const InvalidParams& e) {
        if (is_request) respond_error(id_text, invalid_params, name + ": " + e.what());
        else log(name + ": invalid params: " + e.what());
    } catch (const json::exception& e) {
        if (is_request) respond_error(id_text, invalid_params, name + ": " + e.what());
        else log(name + ": invalid params: " + e.what());
    } catch (const std::exception& e) {
        if (is_request) respond_error(id_text, internal_error, name + ": " + e.what());
        else log(name + ": " + e.what());
    }
}

void Server::request(const std::string& id, const std::string& method, const json& params)
{
    if (method == "initialize") {
        if (state_ != State::fresh) return respond_error(id, invalid_request, "initialize was already called");
        const std::string result = initialize(params);
        state_ = State::running;
        return respond(id, result);
    }
    if (state_ == State::fresh) return respond_error(id, server_not_initialized, "the server is not initialized");
    if (state_ == State::shut_down) return respond_error(id, invalid_request, "the server is shut down");
    if (method == "shutdown") {
        state_ = State::shut_down;
        return respond(id, "null");
    }
    if (method == "textDocument/codeAction") return respond(id, code_action(params));
    respond_error(id, method_not_found, "unknown method: " + method);
}

void Server::notification(const std::string& method, const json& params)
{
    if (method == "exit") {
        exit_ = true;
        return;
    }
    if (state_ != State::running) return; // dropped, as the protocol says
    if (method == "textDocument/didOpen") did_open(params);
    else if (method == "textDocument/didChange") did_change(params);
    else if (method == "textDocument/didSave") did_save(params);
    else if (method == "textDocument/didClose") did_close(params);
    else if (method == "workspace/didChangeConfiguration") did_change_configuration(params);
    // initialized, $/cancelRequest, $/setTrace and the rest need nothing.
}

std::string Server::initialize(const json& params)
{
    if (!params.is_object()) throw InvalidParams("initialize takes an object");
    bool utf8 = false;
    bool utf32 = false;
    if (const json* caps = optional_member(params, "capabilities")) {
        if (const json* general = optional_member(*caps, "general")) {
            if (const json* offered = optional_member(*general, "positionEncodings"); offered && offered->is_array()) {
                for (const json& e : *offered) {
                    utf8 |= e == "utf-8";
                    utf32 |= e == "utf-32";
                }
            }
        }
    }
    encoding_ = utf8 ? PositionEncoding::utf8 : utf32 ? PositionEncoding::utf32 : PositionEncoding::utf16;
    if (const json* options = optional_member(params, "initializationOptions")) {
        if (const auto v = ignore_literals_setting(*options)) ignore_literals_ = *v;
    }
    json result = {
        {"capabilities",
         {{"positionEncoding", encoding_name(encoding_)},
          {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
          {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}}}},
        {"serverInfo", {{"name", "mirutona-check"}, {"version", version}}},
    };
    return dump(result);
}

void Server::did_open(const json& params)
{
    const json& item = member(params, "textDocument");
    const std::string uri = string_member(item, "uri");
    Open open;
    open.doc.set_text(string_member(item, "text"));
    if (const json* id = optional_member(item, "languageId"); id && id->is_string()) open.language_id = id->get<std::string>();
    if (const json* v = optional_member(item, "version"); v && v->is_number_integer()) open.version = v->get<std::int64_t>();
    open.checked_language = is_checked_language(open.language_id, uri);
    open.java = is_java(open.language_id, uri);
    docs_[uri] = std::move(open);
}

void Server::did_change(const json& params)
{
    const json& item = member(params, "textDocument");
    const std::string uri = string_member(item, "uri");
    const json& changes = member(params, "contentChanges");
    if (!changes.is_array()) throw InvalidParams("\"contentChanges\" is not an array");
    const auto it = docs_.find(uri);
    if (it == docs_.end()) throw InvalidParams("a change to a document that is not open: " + uri);
    // Every change is read before any is made: one that cannot be read leaves the document as it was.
    struct Change {
        std::optional<Range> range;
        std::string text;
    };
    std::vector<Change> list;
    for (const json& c : changes) {
        Change change;
        change.text = string_member(c, "text");
        if (const json* r = optional_member(c, "range")) change.range = range_param(*r);
        list.push_back(std::move(change));
    }
    Open& open = it->second;
    for (Change& c : list) {
        if (!c.range) {
            open.doc.set_text(std::move(c.text));
            continue;
        }
        Position a = c.range->start;
        Position b = c.range->end;
        if (before(b, a)) std::swap(a, b);
        open.doc.replace(open.doc.offset_of(a, encoding_), open.doc.offset_of(b, encoding_), c.text);
    }
    if (const json* v = optional_member(item, "version"); v && v->is_number_integer()) open.version = v->get<std::int64_t>();
    open.dirty = true;
}

void Server::did_save(const json& params)
{
    const std::string uri = string_member(member(params, "textDocument"), "uri");
    const auto it = docs_.find(uri);
    if (it == docs_.end()) return;
    if (const json* text = optional_member(params, "text"); text && text->is_string() && *text != it->second.doc.text()) {
        it->second.doc.set_text(text->get<std::string>());
        it->second.dirty = true;
    }
}

void Server::did_close(const json& params)
{
    const std::string uri = string_member(member(params, "textDocument"), "uri");
    const auto it = docs_.find(uri);
    if (it == docs_.end()) return;
    const bool published = it->second.checked_language;
    docs_.erase(it);
    if (!published) return;
    std::string body = "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",\"params\":{\"uri\":";
    append_json_string(body, uri);
    body.append(",\"diagnostics\":[]}}");
    send(body);
}

void Server::did_change_configuration(const json& params)
{
    const json* settings = optional_member(params, "settings");
    if (!settings) return;
    const auto v = ignore_literals_setting(*settings);
    if (!v || *v == ignore_literals_) return;
    ignore_literals_ = *v;
    for (auto& [uri, open] : docs_) open.dirty = true;
}

std::string Server::code_action(const json& params)
{
    const std::string uri = string_member(member(params, "textDocument"), "uri");
    const Range range = range_param(member(params, "range"));
    std::vector<ListedDiagnostic> listed;
    if (const json* context = optional_member(params, "context")) {
        if (const json* diagnostics = optional_member(*context, "diagnostics")) {
            if (!diagnostics->is_array()) throw InvalidParams("\"diagnostics\" is not an array");
            for (const json& d : *diagnostics) {
                ListedDiagnostic l;
                l.range = range_param(member(d, "range"));
                if (const json* code = optional_member(d, "code"); code && code->is_string()) l.code = code->get<std::string>();
                listed.push_back(std::move(l));
            }
        }
    }
    const auto it = docs_.find(uri);
    if (it == docs_.end() || !it->second.checked_language) return "[]";
    Open& open = it->second;
    if (open.dirty) check(uri, open);
    return code_actions_json(open.checked, open.doc, uri, encoding_, rules_for(open), options_.find_fix, range, listed);
}

ScanRules Server::rules_for(const Open& open) const
{
    return {ignore_literals_, open.java ? Language::java : Language::c};
}

void Server::check(const std::string& uri, Open& open)
{
    open.dirty = false;
    if (!open.checked_language) return;
    open.checked = checker_.check(open.doc.text(), rules_for(open));
    std::string body = "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",\"params\":{\"uri\":";
    append_json_string(body, uri);
    body.append(",\"version\":").append(std::to_string(open.version)).append(",\"diagnostics\":");
    body.append(diagnostics_json(open.checked, open.doc, uri, encoding_));
    body.append("}}");
    send(body);
}

void Server::publish_changed()
{
    for (auto& [uri, open] : docs_) {
        if (open.dirty) check(uri, open);
    }
}

void Server::send(const std::string& body)
{
    if (!out_broken_ && !write_frame(out_, body)) out_broken_ = true;
}

void Server::respond(const std::string& id, const std::string& result)
{
    send("{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"result\":" + result + "}");
}

void Server::respond_error(const std::string& id, int code, const std::string& message)
{
    std::string body = "{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"error\":{\"code\":" + std::to_string(code) + ",\"message\":";
    append_json_string(body, message);
    send(body + "}}");
}

void Server::log(const std::string& message)
{
    std::string body = "{\"jsonrpc\":\"2.0\",\"method\":\"window/logMessage\",\"params\":{\"type\":2,\"message\":";
    append_json_string(body, message);
    send(body + "}}");
}

int run_language_server(bool ignore_literals)
{
    std::signal(SIGPIPE, SIG_IGN); // a client that is gone makes a write fail, which ends the server
    ServerOptions options;
    options.ignore_literals = ignore_literals;
    return Server(STDIN_FILENO, STDOUT_FILENO, std::move(options)).run();
}

} // namespace mirutona::lsp
