// SPDX-License-Identifier: MIT
// The language server through a pipe, as an editor drives it: every request
// and notification it takes, what it answers to broken input, and positions
// in each encoding after a tab, a wide character and a character outside the BMP.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/lsp_session.h"
#include "support/temp_dir.h"

namespace mirutona {
namespace {

using nlohmann::json;
using test::LspSession;

json request(int id, const std::string& method, const json& params = json::object())
{
    return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
}

json notification(const std::string& method, const json& params = json::object())
{
    return {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
}

json open_params(const std::string& uri, const std::string& text, const std::string& language = "c", int version = 1)
{
    return {{"textDocument", {{"uri", uri}, {"languageId", language}, {"version", version}, {"text", text}}}};
}

json pos(int line, int character) { return {{"line", line}, {"character", character}}; }
json range(int l1, int c1, int l2, int c2) { return {{"start", pos(l1, c1)}, {"end", pos(l2, c2)}}; }

// The errors of published diagnostics, without the notes that may follow them.
json errors(const json& diagnostics)
{
    json out = json::array();
    for (const json& d : diagnostics) {
        if (d["severity"] == 1) out.push_back(d);
    }
    return out;
}

LspSession server(const std::vector<std::string>& extra = {})
{
    std::vector<std::string> argv = {MIRUTONA_CHECK_BIN, "--lsp"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return LspSession(argv);
}

const std::string uri = "file:///src/a.c";

TEST(LanguageServer, InitializeAnnouncesWhatItDoes)
{
    auto s = server();
    const json result = s.initialize();
    const json& caps = result["capabilities"];
    EXPECT_EQ(caps["positionEncoding"], "utf-16");
    EXPECT_EQ(caps["textDocumentSync"]["openClose"], true);
    EXPECT_EQ(caps["textDocumentSync"]["change"], 2); // incremental
    EXPECT_EQ(caps["codeActionProvider"]["codeActionKinds"], json::array({"quickfix"}));
    EXPECT_EQ(result["serverInfo"]["name"], "mirutona-check");
}

// Answers to what a client may send wrongly, each followed by a request that
// shows the server still reads its input.
TEST(LanguageServer, BadInputGetsTheProtocolsErrors)
{
    struct Case {
        const char* what;
        bool initialized;
        std::string bytes;
        json id; // of the error
        int code;
    };
    const std::string ok_body = R"({"jsonrpc":"2.0","id":7,"method":"textDocument/hover","params":{}})";
    const std::vector<Case> cases = {
        {"a request before initialize", false, LspSession::frame(request(1, "shutdown")), 1, -32002},
        {"malformed JSON", true, "Content-Length: 9\r\n\r\n{\"jsonrpc", nullptr, -32700},
        {"a body that is not an object", true, "Content-Length: 5\r\n\r\n[1,2]", nullptr, -32600},
        {"an id that is neither integer nor string", true, LspSession::frame({{"jsonrpc", "2.0"}, {"id", json::array()}, {"method", "shutdown"}}), nullptr, -32600},
        {"a method that is not a string", true, LspSession::frame({{"jsonrpc", "2.0"}, {"id", 2}, {"method", 3}}), 2, -32600},
        {"an unknown method", true, LspSession::frame(request(3, "textDocument/hover")), 3, -32601},
        {"a code action without a range", true, LspSession::frame(request(4, "textDocument/codeAction", {{"textDocument", {{"uri", uri}}}})), 4, -32602},
        {"a negative position", true, LspSession::frame(request(5, "textDocument/codeAction", {{"textDocument", {{"uri", uri}}}, {"range", range(-1, 0, 0, 0)}})), 5, -32602},
        {"params that are a number", true, LspSession::frame(request(6, "textDocument/codeAction", 42)), 6, -32602},
        {"initialize twice", true, LspSession::frame(request(8, "initialize", {{"capabilities", json::object()}})), 8, -32600},
        {"headers without Content-Length", true, "Content-Type: x\r\n\r\n", nullptr, -32700},
        {"a Content-Length that is not a number", true, "Content-Length: ten\r\n\r\n", nullptr, -32700},
        {"a Content-Length too short", true, "Content-Length: 20\r\n\r\n" + ok_body, nullptr, -32700},
        {"a Content-Length too long, then a message", true,
         "Content-Length: " + std::to_string(ok_body.size() + 30) + "\r\n\r\n" + ok_body + LspSession::frame(request(98, "x")), nullptr, -32700},
        {"a Content-Length too long at the end", true,
         "Content-Length: " + std::to_string(ok_body.size() + 30) + "\r\n\r\n" + ok_body, nullptr, -32700},
        {"a message longer than the server reads", true, "Content-Length: 99999999999\r\n\r\n", nullptr, -32700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = server();
        if (c.initialized) s.initialize();
        s.send_raw(c.bytes);
        const json error = s.until([](const json& m) { return m.contains("error"); });
        ASSERT_FALSE(error.is_null());
        EXPECT_EQ(error["id"], c.id);
        EXPECT_EQ(error["error"]["code"], c.code);
        EXPECT_TRUE(error["error"]["message"].is_string());
        if (std::string(c.what).find("longer than") != std::string::npos) continue; // the rest of it is still owed
        if (std::string(c.what).find("then a message") != std::string::npos) {
            EXPECT_EQ(s.response(98)["error"]["code"], -32601); // the message the long body swallowed
        }
        s.send(request(99, c.initialized ? "textDocument/hover" : "shutdown"));
        const json after = s.response(99);
        ASSERT_FALSE(after.is_null());
        EXPECT_EQ(after["error"]["code"], c.initialized ? -32601 : -32002);
        EXPECT_EQ(s.finish(), 1);
    }
}

TEST(LanguageServer, AMessageThatStopsHalfwayIsDroppedNotWaitedForEver)
{
    auto s = server();
    s.initialize();
    s.send_raw("Content-Length: 100\r\n\r\n{\"jsonrpc\":");
    const json error = s.until([](const json& m) { return m.contains("error"); });
    ASSERT_FALSE(error.is_null());
    EXPECT_EQ(error["error"]["code"], -32700);
    s.send(request(2, "shutdown"));
    EXPECT_EQ(s.response(2)["result"], nullptr);
}

TEST(LanguageServer, ExitStatusSaysWhetherShutdownCameFirst)
{
    struct Case {
        const char* what;
        bool shutdown;
        bool exit;
        int status;
    };
    for (const Case c : {Case{"shutdown, exit", true, true, 0}, Case{"exit alone", false, true, 1},
                         Case{"end of input after shutdown", true, false, 0}, Case{"end of input", false, false, 1}}) {
        SCOPED_TRACE(c.what);
        auto s = server();
        s.initialize();
        if (c.shutdown) {
            s.send(request(2, "shutdown"));
            EXPECT_EQ(s.response(2)["result"], nullptr);
            s.send(request(3, "textDocument/codeAction", json::object()));
            EXPECT_EQ(s.response(3)["error"]["code"], -32600); // nothing after shutdown
        }
        if (c.exit) {
            s.send(notification("exit"));
            EXPECT_EQ(s.wait(), c.status);
        } else {
            EXPECT_EQ(s.finish(), c.status);
        }
    }
}

TEST(LanguageServer, TakesNoFile)
{
    auto s = server({"a.c"});
    EXPECT_EQ(s.finish(), 2);
}

// A '}' without partner after a tab, two wide characters and an emoji.
TEST(LanguageServer, PositionsCountInTheNegotiatedEncoding)
{
    struct Case {
        json offered;
        const char* chosen;
        int brace; // the '}' on line 2
    };
    const std::string text = "int f(void) {\n}\n\t日本😀 }\n";
    for (const Case& c : {Case{nullptr, "utf-16", 1 + 2 + 2 + 1}, Case{json::array({"utf-16"}), "utf-16", 6},
                          Case{json::array({"utf-8", "utf-16"}), "utf-8", 1 + 6 + 4 + 1},
                          Case{json::array({"utf-32", "utf-16"}), "utf-32", 1 + 2 + 1 + 1}}) {
        SCOPED_TRACE(c.chosen);
        auto s = server();
        json caps = json::object();
        if (!c.offered.is_null()) caps["general"]["positionEncodings"] = c.offered;
        EXPECT_EQ(s.initialize({{"capabilities", caps}})["capabilities"]["positionEncoding"], c.chosen);
        s.send(notification("textDocument/didOpen", open_params(uri, text)));
        const json d = s.diagnostics(uri);
        EXPECT_EQ(d["version"], 1);
        const json e = errors(d["diagnostics"]);
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(e[0]["range"], range(2, c.brace, 2, c.brace + 1));
        EXPECT_EQ(e[0]["code"], "unmatched-closing-brace");
    }
}

// Edits at positions in UTF-16 after an emoji, including ones outside the
// document, which the protocol brings back into it.
TEST(LanguageServer, ChangesFullAndIncremental)
{
    auto s = server();
    s.initialize();
    s.send(notification("textDocument/didOpen", open_params(uri, "😀 {\n")));
    EXPECT_EQ(errors(s.diagnostics(uri)["diagnostics"])[0]["range"], range(0, 3, 0, 4));
    struct Step {
        const char* what;
        json changes;
        std::vector<json> ranges; // of the diagnostics after it
    };
    const std::vector<Step> steps = {
        {"close it after the emoji", json::array({{{"range", range(0, 2, 0, 2)}, {"text", "}"}}}), {range(0, 2, 0, 3)}},
        {"undo that", json::array({{{"range", range(0, 2, 0, 3)}, {"text", ""}}}), {range(0, 3, 0, 4)}},
        {"a '}' past the last line goes at the end", json::array({{{"range", range(40, 0, 40, 9)}, {"text", "}"}}}), {}},
        {"a character past the line's end is the end", json::array({{{"range", range(0, 99, 0, 99)}, {"text", "}"}}}),
         {range(1, 0, 1, 1)}},
        {"the whole text, then an edit in it", json::array({{{"text", "a\r\nb {\r\n"}}, {{"range", range(1, 1, 1, 1)}, {"text", "\t"}}}),
         {range(1, 3, 1, 4)}},
        {"a byte order mark is a character of the first line", json::array({{{"text", "\uFEFF\t}\n"}}}), {range(0, 2, 0, 3)}},
        {"a range inside a surrogate pair keeps the pair", json::array({{{"text", "😀{"}}, {{"range", range(0, 1, 0, 1)}, {"text", "x"}}}),
         {range(0, 3, 0, 4)}},
    };
    int version = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        s.send(notification("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", ++version}}}, {"contentChanges", step.changes}}));
        const json d = s.diagnostics(uri);
        EXPECT_EQ(d["version"], version);
        std::vector<json> ranges;
        for (const json& x : errors(d["diagnostics"])) ranges.push_back(x["range"]);
        EXPECT_EQ(ranges, step.ranges);
    }
    s.send(notification("textDocument/didClose", {{"textDocument", {{"uri", uri}}}}));
    EXPECT_EQ(s.diagnostics(uri)["diagnostics"], json::array());
    s.send(request(2, "shutdown"));
    EXPECT_EQ(s.response(2)["result"], nullptr);
}

TEST(LanguageServer, ABadChangeLeavesTheDocumentAsItWas)
{
    auto s = server();
    s.initialize();
    s.send(notification("textDocument/didOpen", open_params(uri, "{\n")));
    s.diagnostics(uri);
    // The second change is broken: neither is made.
    s.send(notification("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                                  {"contentChanges", json::array({{{"text", "}"}}, {{"range", "x"}, {"text", ""}}})}}));
    const json log = s.until([](const json& m) { return m.value("method", "") == "window/logMessage"; });
    EXPECT_FALSE(log.is_null());
    // The fix offered is the one for "{\n": a '}' after the '{' of line 1.
    s.send(request(3, "textDocument/codeAction", {{"textDocument", {{"uri", uri}}}, {"range", range(0, 0, 0, 0)}}));
    const json actions = s.response(3)["result"];
    ASSERT_EQ(actions.size(), 1u);
    const json edit = actions[0]["edit"]["changes"][uri][0];
    EXPECT_EQ(edit["range"], range(0, 1, 0, 1));
    EXPECT_EQ(edit["newText"], "\n}");
    s.send(notification("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 3}}},
                                                  {"contentChanges", json::array({{{"range", range(1, 0, 1, 0)}, {"text", "}"}}})}}));
    const json d = s.diagnostics(uri);
    EXPECT_EQ(d["version"], 3);
    EXPECT_EQ(d["diagnostics"], json::array()); // "{\n}" balances: the broken change was not made
}

// What the checker's JSON says of a file, the server says of the document.
TEST(LanguageServer, DiagnosticsAreTheCheckersWithTheNoteLinked)
{
    const std::string text = test::read_file(test::fixture("lost_brace.c"));
    auto s = server();
    s.initialize({{"capabilities", {{"general", {{"positionEncodings", {"utf-8"}}}}}}});
    s.send(notification("textDocument/didOpen", open_params(uri, text)));
    const json d = s.diagnostics(uri)["diagnostics"];
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0]["code"], "unclosed-brace");
    EXPECT_EQ(d[0]["severity"], 1);
    EXPECT_EQ(d[0]["source"], "mirutona");
    EXPECT_EQ(d[0]["message"], "2行目の{が閉じられていません");
    EXPECT_EQ(d[0]["range"], range(1, 0, 1, 1));
    EXPECT_EQ(d[1]["code"], "lost-brace");
    EXPECT_EQ(d[1]["severity"], 3);
    EXPECT_EQ(d[1]["message"], "7行目の前に}が抜けているようです（インデントから見た推測）");
    EXPECT_EQ(d[1]["range"], range(6, 1, 6, 2)); // the 'i' of "\tif"
    EXPECT_EQ(d[0]["relatedInformation"][0]["location"]["range"], d[1]["range"]);
    EXPECT_EQ(d[0]["relatedInformation"][0]["location"]["uri"], uri);
    EXPECT_EQ(d[1]["relatedInformation"][0]["location"]["range"], d[0]["range"]);
}

// Two braces lost: the error points at both notes, each note at the error.
TEST(LanguageServer, TwoNotesAreBothLinked)
{
    auto s = server();
    s.initialize({{"capabilities", {{"general", {{"positionEncodings", {"utf-8"}}}}}}});
    s.send(notification("textDocument/didOpen",
                        open_params(uri, "void f(int x)\n{\n    if (x)\n        a();\n    }\n    while (x)\n        c();\n    }\n    d();\n}\n")));
    const json d = s.diagnostics(uri)["diagnostics"];
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0]["severity"], 1);
    ASSERT_EQ(d[0]["relatedInformation"].size(), 2u);
    for (int k : {1, 2}) {
        EXPECT_EQ(d[k]["code"], "lost-brace");
        EXPECT_EQ(d[0]["relatedInformation"][k - 1]["location"]["range"], d[k]["range"]);
        EXPECT_EQ(d[k]["relatedInformation"][0]["location"]["range"], d[0]["range"]);
    }
}

TEST(LanguageServer, BidiControlCharactersAreWarnings)
{
    auto s = server();
    s.initialize();
    s.send(notification("textDocument/didOpen", open_params(uri, "int x; /* \u202E } */\n")));
    const json d = s.diagnostics(uri)["diagnostics"];
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]["code"], "bidi-control-character");
    EXPECT_EQ(d[0]["severity"], 2);
    EXPECT_EQ(d[0]["range"], range(0, 10, 0, 11));
}

// C, header and Java documents by language or name; nothing for others.
TEST(LanguageServer, ChecksCHeaderAndJavaDocumentsOnly)
{
    struct Case {
        const char* uri;
        const char* language;
        bool checked;
    };
    for (const Case& c : {Case{"file:///a.c", "c", true}, Case{"file:///a.h", "cpp", true}, Case{"file:///A.JAVA", "", true},
                          Case{"file:///x", "java", true}, Case{"untitled:1", "c", true}, Case{"file:///a.py", "python", false},
                          Case{"file:///a.cpp", "cpp", false}}) {
        SCOPED_TRACE(c.uri);
        auto s = server();
        s.initialize();
        s.send(notification("textDocument/didOpen", open_params(c.uri, "{", c.language)));
        // A code action checks the document first if it changed.
        s.send(request(2, "textDocument/codeAction", {{"textDocument", {{"uri", c.uri}}}, {"range", range(0, 0, 0, 0)}}));
        bool published = false;
        s.until([&](const json& m) {
            published |= m.value("method", "") == "textDocument/publishDiagnostics";
            return m.contains("id");
        });
        EXPECT_EQ(published, c.checked);
    }
}

TEST(LanguageServer, IgnoreLiteralsIsOptInFromOptionsOrSettings)
{
    const std::string text = "char c = '{';\n";
    const auto count = [&](LspSession& s) { return errors(s.diagnostics(uri)["diagnostics"]).size(); };
    {
        auto s = server();
        s.initialize();
        s.send(notification("textDocument/didOpen", open_params(uri, text)));
        EXPECT_EQ(count(s), 1u); // the window's rules: the brace counts
        s.send(notification("workspace/didChangeConfiguration", {{"settings", {{"mirutona", {{"ignoreLiterals", true}}}}}}));
        EXPECT_EQ(count(s), 0u);
        s.send(notification("workspace/didChangeConfiguration", {{"settings", {{"ignoreLiterals", false}}}}));
        EXPECT_EQ(count(s), 1u);
    }
    {
        auto s = server();
        s.initialize({{"capabilities", json::object()}, {"initializationOptions", {{"ignoreLiterals", true}}}});
        s.send(notification("textDocument/didOpen", open_params(uri, text)));
        EXPECT_EQ(count(s), 0u);
    }
    {
        auto s = server({"--ignore-literals"});
        s.initialize();
        s.send(notification("textDocument/didOpen", open_params(uri, text)));
        EXPECT_EQ(count(s), 0u);
    }
}

// Changes sent at once are checked once, for the last of them.
TEST(LanguageServer, ChangesThatArriveTogetherAreCheckedTogether)
{
    auto s = server();
    s.initialize();
    std::string burst = LspSession::frame(notification("textDocument/didOpen", open_params(uri, "")));
    constexpr int changes = 200;
    for (int v = 2; v <= changes + 1; ++v) {
        burst += LspSession::frame(notification("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", v}}},
                                                                          {"contentChanges", json::array({{{"range", range(0, 0, 0, 0)}, {"text", "{"}}})}}));
    }
    s.send_raw(burst);
    int publishes = 0;
    json last;
    while (true) {
        last = s.diagnostics(uri);
        ASSERT_FALSE(last.is_null());
        ++publishes;
        if (last["version"] == changes + 1) break;
    }
    EXPECT_EQ(errors(last["diagnostics"]).size(), static_cast<std::size_t>(changes));
    EXPECT_LT(publishes, changes / 2);
}

TEST(LanguageServer, ADocumentOverTheLimitGetsOneDiagnostic)
{
    auto s = server();
    s.initialize();
    std::string text((std::size_t{64} << 20) + 1, 'x');
    text[0] = '{';
    s.send(notification("textDocument/didOpen", open_params(uri, text)));
    const json d = s.diagnostics(uri, std::chrono::minutes(5))["diagnostics"]; // 64 MiB of JSON each way
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]["code"], "not-checked");
    EXPECT_NE(d[0]["message"].get<std::string>().find("64 MiB"), std::string::npos);
    // Back within the limit, it is checked again.
    s.send(notification("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                                  {"contentChanges", json::array({{{"range", range(0, 1, 0, 99999999)}, {"text", ""}}})}}));
    const json again = errors(s.diagnostics(uri, std::chrono::minutes(5))["diagnostics"]);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]["code"], "unclosed-brace");
}

TEST(LanguageServer, CodeActionIsTheNotesFixAndNoneForADocumentNotOpen)
{
    auto s = server();
    s.initialize();
    s.send(notification("textDocument/didOpen", open_params(uri, test::read_file(test::fixture("lost_brace.c")))));
    const json d = s.diagnostics(uri)["diagnostics"];
    s.send(request(2, "textDocument/codeAction",
                   {{"textDocument", {{"uri", uri}}}, {"range", range(6, 0, 6, 0)}, {"context", {{"diagnostics", d}}}}));
    const json actions = s.response(2)["result"];
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0]["kind"], "quickfix");
    EXPECT_EQ(actions[0]["isPreferred"], true);
    // The '}' lost after line 5 comes back on the blank line 6, indented as its block's opener.
    const json edit = actions[0]["edit"]["changes"][uri][0];
    EXPECT_EQ(edit["range"], range(5, 0, 5, 0));
    EXPECT_EQ(edit["newText"], "\t}\n");
    s.send(request(3, "textDocument/codeAction",
                   {{"textDocument", {{"uri", "file:///not-open.c"}}}, {"range", range(0, 0, 0, 0)}, {"context", {{"diagnostics", json::array()}}}}));
    EXPECT_EQ(s.response(3)["result"], json::array());
}

} // namespace
} // namespace mirutona
