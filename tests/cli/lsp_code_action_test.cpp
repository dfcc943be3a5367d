// SPDX-License-Identifier: MIT
// The quick fix of the note, through a server run in the test with a fix
// finder of the test's own: how a fix becomes an action, where its edit lands
// in each encoding, and when none is offered.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/lsp/server.h"
#include "support/lsp_session.h"
#include "support/temp_dir.h"

namespace mirutona {
namespace {

using nlohmann::json;
using test::LspSession;

json pos(int line, int character) { return {{"line", line}, {"character", character}}; }
json range(int l1, int c1, int l2, int c2) { return {{"start", pos(l1, c1)}, {"end", pos(l2, c2)}}; }

// Puts the missing brace where the note says: " {" at a line's end, "} " before a line's code.
std::optional<lsp::NoteFix> put_brace_back(const Diagnostic& note, std::string_view, const ScanRules&)
{
    return lsp::NoteFix{note.line, note.byte, "", note.brace == '{' ? " {" : "} "};
}

LspSession server_with(lsp::FixFinder find_fix)
{
    return LspSession([find_fix](int in, int out) {
        lsp::ServerOptions options;
        options.find_fix = find_fix;
        return lsp::Server(in, out, options).run();
    });
}

const std::string uri = "file:///src/A.java";
// The '{' of line 3 is lost; the line holds an emoji before its end.
const std::string lost_open = "class A {\n    void f() {\n        if (\"😀\")\n            y();\n        }\n    }\n}\n";

json open_doc(const std::string& text, const std::string& language = "java")
{
    return {{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
            {"params", {{"textDocument", {{"uri", uri}, {"languageId", language}, {"version", 1}, {"text", text}}}}}};
}

json code_action(int id, const json& range, const json& listed = json::array())
{
    return {{"jsonrpc", "2.0"}, {"id", id}, {"method", "textDocument/codeAction"},
            {"params", {{"textDocument", {{"uri", uri}}}, {"range", range}, {"context", {{"diagnostics", listed}}}}}};
}

json note_of(const json& diagnostics)
{
    for (const json& d : diagnostics) {
        if (d["code"] == "lost-brace") return d;
    }
    return nullptr;
}

TEST(LanguageServerFix, TheNotesFixIsAPreferredQuickfixWhoseEditBalances)
{
    struct Case {
        const char* encoding;
        int end; // the line's end, where " {" goes
    };
    for (const Case& c : {Case{"utf-16", 8 + 5 + 2 + 2}, Case{"utf-8", 8 + 5 + 4 + 2}, Case{"utf-32", 8 + 5 + 1 + 2}}) {
        SCOPED_TRACE(c.encoding);
        auto s = server_with(put_brace_back);
        s.initialize({{"capabilities", {{"general", {{"positionEncodings", {c.encoding}}}}}}});
        s.send(open_doc(lost_open));
        const json note = note_of(s.diagnostics(uri)["diagnostics"]);
        ASSERT_FALSE(note.is_null());
        EXPECT_EQ(note["range"], range(2, c.end, 3, 0)); // the line break: nothing follows on the line
        // The cursor cannot stand past the line's end: a range anywhere on the line asks for it.
        s.send(code_action(2, range(2, 0, 2, 0)));
        const json actions = s.response(2)["result"];
        ASSERT_EQ(actions.size(), 1u);
        const json& a = actions[0];
        EXPECT_EQ(a["kind"], "quickfix");
        EXPECT_EQ(a["isPreferred"], true);
        EXPECT_EQ(a["title"], "3行目に{を補う");
        EXPECT_EQ(a["diagnostics"][0]["code"], "lost-brace");
        EXPECT_EQ(a["diagnostics"][0]["range"], note["range"]);
        const json edits = a["edit"]["changes"][uri];
        ASSERT_EQ(edits.size(), 1u);
        EXPECT_EQ(edits[0]["range"], range(2, c.end, 2, c.end));
        EXPECT_EQ(edits[0]["newText"], " {");
        // Applied as a client applies it, the text balances.
        s.send({{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"},
                {"params", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                            {"contentChanges", json::array({{{"range", edits[0]["range"]}, {"text", edits[0]["newText"]}}})}}}});
        const json after = s.diagnostics(uri);
        EXPECT_EQ(after["version"], 2);
        EXPECT_EQ(after["diagnostics"], json::array());
    }
}

TEST(LanguageServerFix, OfferedForTheNoteTheClientListsOrForItsLineOnly)
{
    auto s = server_with(put_brace_back);
    s.initialize();
    s.send(open_doc(test::read_file(test::fixture("lost_brace.c")), "c"));
    const json diagnostics = s.diagnostics(uri)["diagnostics"];
    const json note = note_of(diagnostics);
    ASSERT_FALSE(note.is_null());
    struct Case {
        const char* what;
        json range;
        json listed;
        std::size_t actions;
    };
    for (const Case& c : {Case{"the note listed, the cursor elsewhere", range(0, 0, 0, 0), json::array({note}), 1},
                          Case{"a range over the note's line", range(5, 0, 7, 0), json::array(), 1},
                          Case{"only the error listed", range(0, 0, 0, 0), json::array({diagnostics[0]}), 0},
                          Case{"another line", range(9, 0, 9, 3), json::array(), 0}}) {
        SCOPED_TRACE(c.what);
        s.send(code_action(2, c.range, c.listed));
        const json actions = s.response(2)["result"];
        ASSERT_EQ(actions.size(), c.actions);
        if (c.actions == 0) continue;
        // "\tif": "} " goes before the 'i'.
        EXPECT_EQ(actions[0]["edit"]["changes"][uri][0]["range"], range(6, 1, 6, 1));
        EXPECT_EQ(actions[0]["edit"]["changes"][uri][0]["newText"], "} ");
    }
}

TEST(LanguageServerFix, AFixThatDoesNotFitTheTextIsNotOffered)
{
    struct Case {
        const char* what;
        lsp::NoteFix fix;
        std::size_t actions;
    };
    // Line 7 is "\tif (n > 2) {".
    for (const Case& c : {Case{"removes what is there", {7, 2, "if", "if"}, 1}, Case{"removes what is not there", {7, 2, "xx", ""}, 0},
                          Case{"a line past the end", {99, 1, "", "}"}, 0}, Case{"a byte past the line's end", {7, 99, "", "}"}, 0}}) {
        SCOPED_TRACE(c.what);
        auto s = server_with([&](const Diagnostic&, std::string_view, const ScanRules&) { return std::optional(c.fix); });
        s.initialize();
        s.send(open_doc(test::read_file(test::fixture("lost_brace.c")), "c"));
        s.diagnostics(uri);
        s.send(code_action(2, range(6, 0, 6, 0)));
        EXPECT_EQ(s.response(2)["result"].size(), c.actions);
    }
}

TEST(LanguageServerFix, ARemovalThatTakesALineBreakEndsOnTheNextLine)
{
    auto s = server_with([](const Diagnostic&, std::string_view, const ScanRules&) {
        return std::optional(lsp::NoteFix{6, 1, "\n", ""});
    });
    s.initialize();
    s.send(open_doc(test::read_file(test::fixture("lost_brace.c")), "c"));
    s.diagnostics(uri);
    s.send(code_action(2, range(6, 0, 6, 0)));
    const json actions = s.response(2)["result"];
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0]["edit"]["changes"][uri][0]["range"], range(5, 0, 6, 0));
    EXPECT_EQ(actions[0]["title"], "6行目を直す");
}

} // namespace
} // namespace mirutona
