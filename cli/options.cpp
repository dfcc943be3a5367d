// SPDX-License-Identifier: MIT
#include "options.h"

namespace mirutona {

const char usage_text[] =
    "usage: mirutona-check [OPTIONS] [FILE | DIR | -]...\n"
    "       mirutona-check --lsp [--ignore-literals]\n"
    "Checks that the curly braces of C and Java sources balance.\n"
    "\n"
    "  FILE                 checked whatever its name\n"
    "  DIR                  every .c, .h and .java file below it (any case), in path\n"
    "                       order; folders whose names start with '.' and symlinked\n"
    "                       folders are left out\n"
    "  -                    standard input (at most 64 MiB)\n"
    "\n"
    "  -q, --quiet          print problems only: nothing for a balanced file\n"
    "      --ignore-literals  braces in string and character literals (and Java text\n"
    "                       blocks) do not count, and comments are read as C and Java\n"
    "                       compilers read them (.java files as Java, with its \\u\n"
    "                       escapes, others as C); without it the rules are exactly\n"
    "                       the window's\n"
    "      --format=FORMAT  text (default), csv, json or sarif\n"
    "      --csv            the same as --format=csv\n"
    "      --column-unit=UNIT  display (default) or byte, for text and json\n"
    "      --stdin-name=NAME  the name to give standard input (default <stdin>)\n"
    "      --lsp            run as a language server for editors over standard\n"
    "                       input and output: diagnostics for the open C, header\n"
    "                       and Java documents as they change, under the rules of\n"
    "                       --ignore-literals if given or if the client's\n"
    "                       ignoreLiterals setting says so\n"
    "      --fix            put back the brace a note says was lost (see below)\n"
    "  -h, --help           print this help\n"
    "      --version        print the version\n"
    "      --               end of options\n"
    "\n"
    "text: PATH:LINE:COLUMN: error: TEXT for each problem, one per brace,\n"
    "PATH:LINE:COLUMN: warning: TEXT for each line with bidirectional control\n"
    "characters, for each full-width brace U+FF5B or U+FF5D outside comments (and\n"
    "literals, with --ignore-literals) and for each line whose indentation holds an\n"
    "ideographic space U+3000 (json and sarif kinds bidi-control-character,\n"
    "fullwidth-brace, fullwidth-space; warnings leave the exit status as it is),\n"
    "PATH: and the balanced text for a balanced file. COLUMN counts as\n"
    "gcc does, from 1: display columns (tab stops every 8, East Asian wide\n"
    "characters 2), or with --column-unit=byte the bytes of the line as UTF-8.\n"
    "csv: line number, brace summary and line of every line, as the window exports;\n"
    "with several files, each record starts with the file's path.\n"
    "json: one document, every file with its problems. sarif: SARIF 2.1.0, columns\n"
    "in Unicode code points.\n"
    "\n"
    "Where a file does not balance, a note may end its problems,\n"
    "PATH:LINE:COLUMN: note: TEXT, a guess from the indentation or an explanation\n"
    "(its kind in json and sarif after each form):\n"
    "  N行目の前に}が抜けているようです（インデントから見た推測）  lost-brace: a '}'\n"
    "    lost before line N's code; also N行目の終わりに{… (a '{' after line N's\n"
    "    code), N行目の終わりに}… (a '}' after the last line of code N) and N行目に{…\n"
    "    (a brace inside line N, before one of its braces)\n"
    "  N行目の}は余分のようです（インデントから見た推測）  extra-brace: that '}' is\n"
    "    one too many\n"
    "  N行目からM行目の#if/#elseの枝で{}の数が違います（コンパイラには片方しか見えません）\n"
    "    conditional-braces: the branches of the #if from line N to its #endif\n"
    "    differ in their braces; nothing to add or take away\n"
    "  N行目の文字列の中の{が数に入っています  brace-in-literal: braces inside\n"
    "    literals make the difference (not with --ignore-literals); nothing to change\n"
    "  N行目の｝は全角です。半角の}なら数が合います  lost-brace: a full-width ｛ or ｝\n"
    "    that counts would, read as its brace, balance the file\n"
    "Two braces alike missing get a lost-brace note each where the indentation\n"
    "shows both places, each found with the other put back (no fix: one alone does\n"
    "not balance the file). None when the indentation cannot tell or more braces\n"
    "are missing. json gives the note's fix, \"fix\": {\"line\", \"column\", \"delete\", \"insert\"}: at that place\n"
    "delete that many characters (line breaks by their characters) and insert the\n"
    "text (a lost brace is put back, a '}' too many taken away); sarif gives it as\n"
    "the result's fixes.\n"
    "--fix applies the fix to each file that has exactly one, only when the file\n"
    "then balances, keeping every other byte, the encoding and the line breaks, and\n"
    "not when the file changed since it was read: PATH:LINE:COLUMN: fixed: NOTE,\n"
    "or PATH: not fixed: REASON for a file that does not balance. With - it writes\n"
    "the text, fixed or not, to standard output and what it did to standard error.\n"
    "The exit status tells of the files after fixing.\n"
    "\n"
    "Exit status: 0 all balanced, 1 some file unbalanced, 2 some file could not be\n"
    "read, a folder held no file to check, the output could not be written or the\n"
    "command line was wrong.\n";

namespace {

bool value_of(const std::string& arg, const std::string& name, std::string& value)
{
    if (arg.rfind(name + "=", 0) != 0) return false;
    value = arg.substr(name.size() + 1);
    return true;
}

} // namespace

Result<Command, UsageError> parse_command_line(const std::vector<std::string>& args)
{
    Command command;
    CheckerOptions& o = command.options;
    bool options_done = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options_done || arg == "-" || arg.empty() || arg[0] != '-') {
            o.inputs.push_back(arg);
            continue;
        }
        // --name VALUE as well as --name=VALUE.
        const auto next_value = [&](const std::string& name, std::string& value) {
            if (value_of(arg, name, value)) return true;
            if (arg != name) return false;
            if (i + 1 == args.size()) {
                value.clear();
                return true;
            }
            value = args[++i];
            return true;
        };
        std::string value;
        if (arg == "--") {
            options_done = true;
        } else if (arg == "-h" || arg == "--help") {
            command.kind = Command::Kind::help;
        } else if (arg == "--lsp") {
            command.kind = Command::Kind::lsp;
        } else if (arg == "--version") {
            command.kind = Command::Kind::version;
        } else if (arg == "-q" || arg == "--quiet") {
            o.quiet = true;
        } else if (arg == "--ignore-literals") {
            o.ignore_literals = true;
        } else if (arg == "--fix") {
            o.fix = true;
        } else if (arg == "--csv") {
            o.format = OutputFormat::csv;
        } else if (next_value("--format", value)) {
            if (value == "text") o.format = OutputFormat::text;
            else if (value == "csv") o.format = OutputFormat::csv;
            else if (value == "json") o.format = OutputFormat::json;
            else if (value == "sarif") o.format = OutputFormat::sarif;
            else return fail(UsageError{"unknown format: " + value});
        } else if (next_value("--column-unit", value)) {
            if (value == "display") o.column_unit = ColumnUnit::display;
            else if (value == "byte") o.column_unit = ColumnUnit::byte;
            else return fail(UsageError{"unknown column unit: " + value});
        } else if (next_value("--stdin-name", value)) {
            if (value.empty()) return fail(UsageError{"--stdin-name needs a name"});
            o.stdin_name = value;
        } else {
            return fail(UsageError{"unknown option: " + arg});
        }
    }
    if (command.kind == Command::Kind::check && o.inputs.empty()) return fail(UsageError{"no file given"});
    if (command.kind == Command::Kind::lsp && !o.inputs.empty()) return fail(UsageError{"--lsp takes no file: the editor sends them"});
    if (o.fix && o.format != OutputFormat::text) return fail(UsageError{"--fix reports as text only"});
    return command;
}

} // namespace mirutona
