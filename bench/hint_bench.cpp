// SPDX-License-Identifier: MIT
// Scores the hint on real files: from each balanced file one brace that counts
// is removed at random (a '{' from every other file, a '}' from the rest), the
// checker is run on what is left, and its hint is right when no brace that
// counts lies between where the brace really was and where the hint puts it
// back (at the hint's place or, taking the whole line, a '}' before its first
// non-blank character and a '{' after its last). The first line the checker's
// errors name is scored the same way, so that the gain shows.
//   hint_bench [--checker BIN] [--ignore-literals] [--seed N] [--show] FILE...
// Without --checker the hint is asked for in this process (faster, the same
// answers). Prints one line per kind: files, right hints, wrong hints, first
// error lines at the place; --show adds a line for each file the hint missed.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/hint/brace_fix.h"
#include "core/hint/fix_apply.h"
#include "core/hint/brace_hint.h"
#include "core/check/brace_scan.h"
#include "core/text/decode.h"
#include "core/check/literal_scan.h"
#include "core/check/scan_bytes.h"
#include "core/text/source_lines.h"

using namespace mirutona;

namespace {

struct Place {
    std::size_t line; // from 0
    std::size_t at;   // byte in the line
    char brace;
};

struct Collect {
    const char* base = nullptr;
    std::size_t line = 0;
    std::vector<Place>* out = nullptr;
    void open(std::int64_t, const char* p) { out->push_back({line, static_cast<std::size_t>(p - base), '{'}); }
    bool close(std::int64_t, const char* p)
    {
        out->push_back({line, static_cast<std::size_t>(p - base), '}'});
        return true;
    }
};

// Every brace that counts, in order, under the rules.
std::vector<Place> braces_of(const std::vector<std::string>& lines, const ScanRules& rules)
{
    std::vector<Place> out;
    Collect sink;
    sink.out = &out;
    scan::WindowScanner<Collect> window(sink);
    scan::LiteralScanner<Collect> literal(sink, rules.language);
    std::string buffer;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        buffer = lines[i] + "\n";
        sink.base = buffer.data();
        sink.line = i;
        if (rules.literals) literal.feed(buffer.data(), buffer.size(), buffer.size(), '\0');
        else window.feed(buffer.data(), buffer.size(), buffer.size(), '\0');
    }
    return out;
}

// Where the exact check points first: the '}' that stopped it, else the first '{' left open.
std::optional<Place> first_error(const std::vector<Place>& braces)
{
    std::vector<std::size_t> open;
    for (std::size_t k = 0; k < braces.size(); ++k) {
        if (braces[k].brace == '{') {
            open.push_back(k);
        } else if (open.empty()) {
            return braces[k];
        } else {
            open.pop_back();
        }
    }
    if (open.empty()) return std::nullopt;
    return braces[open.front()];
}

using Gap = std::pair<std::size_t, std::size_t>; // (line, before byte)

// No brace that counts lies between the gap and the nearest end of [from, to].
bool nothing_between(const std::vector<Place>& braces, Gap p, Gap from, Gap to)
{
    if (p >= from && p <= to) return true;
    const Gap e = p < from ? from : to;
    const Gap lo = std::min(p, e);
    const Gap hi = std::max(p, e);
    for (const Place& b : braces) {
        if (Gap{b.line, b.at} >= lo && Gap{b.line, b.at + 1} <= hi) return false;
    }
    return true;
}

// The gaps where a brace of `kind` put back on `line` counts as on that line.
std::pair<Gap, Gap> region(const std::string& text, std::size_t line, char kind)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {{line, 0}, {line, text.size()}};
    if (kind == '}') return {{line, 0}, {line, first}};
    const std::size_t last = text.find_last_not_of(" \t");
    return {{line, last + 1}, {line, text.size()}};
}

struct Score {
    int files = 0, right = 0, wrong = 0, first_right = 0;
};

// What the checker says of a file: the line of its first error, and its hint.
struct Said {
    std::size_t first_error = 0; // from 1; 0 for none
    std::optional<BraceHint> hint;   // the first note that names a place to add a brace
    std::optional<BraceHint> extra;  // one that names a brace too many
    std::vector<BraceHint> notes;    // every note
};

// Runs the checker on `path` for its JSON, columns in bytes.
Said ask_checker(const std::string& checker, const std::string& path, bool literals)
{
    std::vector<std::string> args{checker, "--format=json", "--column-unit=byte"};
    if (literals) args.push_back("--ignore-literals");
    args.insert(args.end(), {"--", path});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    if (posix_spawn(&pid, checker.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "hint_bench: cannot run %s\n", checker.c_str());
        std::exit(2);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string json;
    char buffer[1 << 16];
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) json.append(buffer, static_cast<std::size_t>(got));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);

    // Each problem is {"line":L,"column":C,"kind":"K",...}, errors first.
    Said said;
    const auto number_after = [&](std::size_t at, const char* key) {
        const std::size_t k = json.find(key, at);
        return k == std::string::npos ? 0 : std::strtoll(json.c_str() + k + std::strlen(key), nullptr, 10);
    };
    for (std::size_t at = json.find("{\"line\":"); at != std::string::npos; at = json.find("{\"line\":", at + 1)) {
        const auto line = number_after(at, "{\"line\":");
        const auto column = number_after(at, "\"column\":");
        const std::size_t kind = json.find("\"kind\":\"", at) + 8;
        BraceHint h;
        h.line = line;
        h.at.byte = column;
        if (json.compare(kind, 11, "lost-brace\"") == 0) {
            const std::size_t said_brace = json.find("が抜けているようです", kind);
            h.brace = json[said_brace - 1];
            if (!said.hint) said.hint = h;
            said.notes.push_back(h);
        } else if (json.compare(kind, 12, "extra-brace\"") == 0) {
            h.brace = '}';
            h.kind = HintKind::extra;
            if (!said.extra) said.extra = h;
            said.notes.push_back(h);
        } else if (json.compare(kind, 19, "conditional-braces\"") == 0 || json.compare(kind, 17, "brace-in-literal\"") == 0) {
            h.kind = json[kind] == 'c' ? HintKind::conditional : HintKind::literal;
            said.notes.push_back(h);
        } else if (said.first_error == 0 && json.compare(kind, 4, "bidi") != 0) {
            said.first_error = static_cast<std::size_t>(line);
        }
    }
    return said;
}

// Whether a note that puts back a brace of `kind` names the place of `truth`.
bool located(const BraceHint& hint, char kind, const Gap& truth, const std::vector<std::string>& lines, const std::vector<Place>& left)
{
    const std::size_t l = static_cast<std::size_t>(hint.line - 1);
    if (hint.kind != HintKind::lost || hint.brace != kind || l > lines.size()) return false;
    if (l == lines.size()) return nothing_between(left, truth, {l, 0}, {l, 0}); // after the last line
    const auto [from, to] = region(lines[l], l, kind);
    const Gap exact{l, static_cast<std::size_t>(hint.at.byte - 1)}; // the note's own place, in bytes of the line
    return nothing_between(left, truth, std::min(from, exact), std::max(to, exact));
}

bool names_a_place(const BraceHint& h) { return h.kind == HintKind::lost || h.kind == HintKind::extra; }

} // namespace

// The mutants of the fix's score.
const char* const fix_kinds[] = {"{ taken out", "} taken out", "} line deleted"};

// What the note's fix gives back, for one kind of mutant.
struct FixScore {
    int mutants = 0, notes = 0, fixes = 0, balanced = 0, same = 0, blanks_only = 0;
    int line_fixes = 0; // as the window offers them: one line's new text (checked to balance)
};

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text.append(line).push_back('\n');
    return text;
}

std::string without_blanks(const std::string& text)
{
    std::string out;
    for (const char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') out += c;
    return out;
}

// The note and its fix on one mutant, scored against the original text.
void score_fix(FixScore& s, const ScanRules& rules, const std::vector<std::string>& mutant, const std::string& original,
               bool show, const std::string& path, const char* kind)
{
    ++s.mutants;
    const ReadHintLines read = [&](const HintLineVisitor& visit) {
        for (const std::string& line : mutant)
            if (!visit(line)) break;
        return true;
    };
    const auto hint = find_brace_hint(rules, read);
    if (!hint) return;
    ++s.notes;
    if (hint->kind != HintKind::lost && hint->kind != HintKind::extra) return; // explains: no fix
    if (find_line_fix(*hint, rules, read)) ++s.line_fixes;
    const auto fix = find_brace_fix(*hint, rules, read, "\n");
    if (!fix && show) std::printf("no fix (%s): %s: note at %lld\n", kind, path.c_str(), static_cast<long long>(hint->line));
    if (!fix) return;
    ++s.fixes;
    const auto fixed = apply_brace_fix(joined(mutant), 0, *fix, false);
    if (!fixed) return;
    const std::vector<std::string> lines = SourceLines(*fixed).strings();
    const std::vector<Place> braces = braces_of(lines, rules);
    std::int64_t depth = 0;
    bool fine = true;
    for (const Place& p : braces) {
        depth += p.brace == '{' ? 1 : -1;
        fine = fine && depth >= 0;
    }
    if (fine && depth == 0) ++s.balanced;
    if (*fixed == original) ++s.same;
    else if (without_blanks(*fixed) == without_blanks(original)) ++s.blanks_only;
    else if (show) {
        std::size_t at = 0;
        while (at < fixed->size() && at < original.size() && (*fixed)[at] == original[at]) ++at;
        const std::size_t from = original.rfind('\n', at == 0 ? 0 : at - 1);
        const std::size_t start = from == std::string::npos ? 0 : from + 1;
        const auto shown = [](std::string t) {
            for (char& c : t) c = c == '\n' ? '|' : c == '\t' ? '>' : c;
            return t;
        };
        std::printf("differs (%s): %s: fix at %lld:%lld\n  was: %s\n  now: %s\n", kind, path.c_str(), static_cast<long long>(fix->start.line),
                    static_cast<long long>(fix->start.byte), shown(original.substr(start, 90)).c_str(), shown(fixed->substr(start, 90)).c_str());
    }
}

int main(int argc, char** argv)
{
    ScanRules rules;
    unsigned seed = 1;
    std::string mode = "lost";
    FixScore fix_score[3]; // a '{' taken out, a '}' taken out, a line "}" alone deleted
    bool show = false;
    std::string checker;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ignore-literals") == 0) rules.literals = true;
        else if (std::strcmp(argv[i], "--intact") == 0) mode = "intact";
        else if (std::strcmp(argv[i], "--mode") == 0 && i + 1 < argc) mode = argv[++i];
        else if (std::strcmp(argv[i], "--show") == 0) show = true;
        else if (std::strcmp(argv[i], "--fix") == 0) mode = "fix";
        else if (std::strcmp(argv[i], "--checker") == 0 && i + 1 < argc) checker = argv[++i];
        else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) seed = static_cast<unsigned>(std::atoi(argv[++i]));
        else paths.push_back(argv[i]);
    }
    std::string temp_dir = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/hint-bench-XXXXXX");
    if (!checker.empty() && !::mkdtemp(temp_dir.data())) {
        std::perror("hint_bench: mkdtemp");
        return 2;
    }
    // What the checker (or the finder in this process) says of the lines.
    const auto ask = [&](const std::vector<std::string>& lines) {
        Said said;
        if (checker.empty()) {
            const auto hints = find_brace_hints(rules, [&](const HintLineVisitor& visit) {
                for (const std::string& line : lines)
                    if (!visit(line)) break;
                return true;
            });
            for (const BraceHint& h : hints) {
                said.notes.push_back(h);
                if (h.kind == HintKind::lost && !said.hint) said.hint = h;
                if (h.kind == HintKind::extra && !said.extra) said.extra = h;
            }
            if (const auto first = first_error(braces_of(lines, rules))) said.first_error = first->line + 1;
            return said;
        }
        // The text as UTF-8, as the checker would decode the file.
        const std::string file = temp_dir + (rules.language == Language::java ? "/A.java" : "/a.c");
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines) out << line << '\n';
        out.close();
        return ask_checker(checker, file, rules.literals);
    };
    std::mt19937 rng(seed);
    Score score[2]; // lost '{', lost '}'; extra '}' in the first
    int both = 0, half = 0, wrong_two = 0, notes_two = 0;
    int intact_files = 0, unbalanced = 0, place_notes = 0, explaining = 0;
    int used = 0;
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        const SourceLines decoded(decode_bytes(bytes).text);
        std::vector<std::string> lines = decoded.strings();
        rules.language = path.ends_with(".java") ? Language::java : Language::c;
        const std::vector<Place> braces = braces_of(lines, rules);
        if (mode == "intact") {
            // The notes on the file as it is.
            ++intact_files;
            if (braces.empty() || !first_error(braces)) continue;
            ++unbalanced;
            const Said said = ask(lines);
            for (const BraceHint& h : said.notes) {
                ++(names_a_place(h) ? place_notes : explaining);
                if (show) std::printf("%s: %s %lld:%lld\n", path.c_str(), names_a_place(h) ? "place" : "explains", static_cast<long long>(h.line), static_cast<long long>(h.at.byte));
            }
            continue;
        }
        if (braces.empty() || first_error(braces)) continue; // only balanced files
        if (mode == "fix") {
            const std::string original = joined(lines);
            for (int k = 0; k < 3; ++k) {
                std::vector<std::size_t> of_kind;
                for (std::size_t b = 0; b < braces.size(); ++b) {
                    const Place& p = braces[b];
                    const bool alone = lines[p.line].find_first_not_of(" \t") == p.at && lines[p.line].find_last_not_of(" \t") == p.at;
                    if (k == 0 ? p.brace == '{' : k == 1 ? p.brace == '}' : p.brace == '}' && alone) of_kind.push_back(b);
                }
                if (of_kind.empty()) continue;
                const Place lost = braces[of_kind[rng() % of_kind.size()]];
                std::vector<std::string> mutant = lines;
                if (k == 2) mutant.erase(mutant.begin() + static_cast<std::ptrdiff_t>(lost.line));
                else mutant[lost.line].erase(lost.at, 1);
                score_fix(fix_score[k], rules, mutant, original, show, path, fix_kinds[k]);
            }
            continue;
        }
        if (mode == "extra") {
            // A '}' on a line of its own, before a line of code inside the
            // first and last brace, indented as that line.
            const std::size_t from = braces.front().line + 1;
            const std::size_t to = braces.back().line;
            if (to <= from) continue;
            const std::size_t at = from + rng() % (to - from);
            const std::size_t lead = lines[at].find_first_not_of(" \t");
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), lines[at].substr(0, lead == std::string::npos ? 0 : lead) + "}");
            // Inside a comment (or, under --ignore-literals, a literal) the
            // '}' does not count: the text still balances, nothing to find.
            if (!first_error(braces_of(lines, rules))) continue;
            Score& s = score[0];
            ++s.files;
            const Said said = ask(lines);
            // Right at that line, or at one whose removal leaves the same code
            // (a '}' alike with only blank or comment lines between).
            const auto same_without = [&](std::size_t l) {
                if (l >= lines.size() || lines[l] != lines[at]) return false;
                for (std::size_t k = std::min(l, at); k < std::max(l, at); ++k) {
                    const std::size_t c = lines[k].find_first_not_of(" \t");
                    const std::string_view rest = c == std::string::npos ? std::string_view{} : std::string_view(lines[k]).substr(c);
                    if (lines[k] != lines[at] && !rest.empty() && !rest.starts_with("//") && !rest.starts_with("/*") && !rest.starts_with("*"))
                        return false;
                }
                return true;
            };
            const bool right = said.extra && same_without(static_cast<std::size_t>(said.extra->line - 1)) && !said.hint;
            const bool any = std::any_of(said.notes.begin(), said.notes.end(), names_a_place);
            if (right) ++s.right;
            else if (any) ++s.wrong;
            if (!right && show) {
                const BraceHint* n = said.extra ? &*said.extra : said.hint ? &*said.hint : nullptr;
                std::printf("%s: %s: } added at %zu", any ? "wrong" : "none", path.c_str(), at + 1);
                if (n) std::printf(", note %s %c at %lld:%lld", n->kind == HintKind::extra ? "extra" : "lost", n->brace, static_cast<long long>(n->line), static_cast<long long>(n->at.byte));
                std::printf("\n");
            }
            if (said.first_error == at + 1) ++s.first_right;
            continue;
        }
        const char kind = used % 2 == 0 ? '{' : '}';
        std::vector<std::size_t> of_kind;
        for (std::size_t k = 0; k < braces.size(); ++k) {
            if (braces[k].brace == kind) of_kind.push_back(k);
        }
        ++used;
        if (mode == "two") {
            if (of_kind.size() < 2) continue;
            std::size_t a = of_kind[rng() % of_kind.size()], b = a;
            while (b == a) b = of_kind[rng() % of_kind.size()];
            Place first = braces[std::min(a, b)], second = braces[std::max(a, b)];
            // The later first, so that the earlier's place stays where it was.
            lines[second.line].erase(second.at, 1);
            lines[first.line].erase(first.at, 1);
            if (first.line == second.line && second.at > first.at) --second.at;
            const std::vector<Place> left = braces_of(lines, rules);
            ++score[kind == '{' ? 0 : 1].files;
            const Said said = ask(lines);
            int right = 0, wrong = 0;
            bool got_first = false, got_second = false;
            for (const BraceHint& h : said.notes) {
                if (!names_a_place(h)) continue;
                ++notes_two;
                if (!got_first && located(h, kind, {first.line, first.at}, lines, left)) got_first = true, ++right;
                else if (!got_second && located(h, kind, {second.line, second.at}, lines, left)) got_second = true, ++right;
                else ++wrong;
            }
            if (wrong > 0) {
                ++wrong_two;
                if (show) {
                    std::printf("wrong: %s: %c lost at %zu:%zu and %zu:%zu, notes", path.c_str(), kind, first.line + 1, first.at + 1, second.line + 1, second.at + 1);
                    for (const BraceHint& h : said.notes) std::printf(" %c at %lld:%lld", h.brace, static_cast<long long>(h.line), static_cast<long long>(h.at.byte));
                    std::printf("\n");
                }
            } else if (right == 2) ++both;
            else if (right == 1) ++half;
            continue;
        }
        const Place lost = braces[of_kind[rng() % of_kind.size()]];
        lines[lost.line].erase(lost.at, 1);
        const std::vector<Place> left = braces_of(lines, rules);
        Score& s = score[kind == '{' ? 0 : 1];
        ++s.files;
        const Said said = ask(lines);
        const Gap truth{lost.line, lost.at};
        const auto* note = said.hint ? &*said.hint : said.extra ? &*said.extra : nullptr;
        if (note) {
            const bool right = located(*note, kind, truth, lines, left);
            ++(right ? s.right : s.wrong);
            if (!right && show) std::printf("wrong: %s: %c lost at %zu:%zu, note %c at %lld:%lld\n", path.c_str(), kind, lost.line + 1, lost.at + 1, note->brace, static_cast<long long>(note->line), static_cast<long long>(note->at.byte));
        } else if (show) {
            std::printf("none: %s: %c lost at %zu:%zu\n", path.c_str(), kind, lost.line + 1, lost.at + 1);
        }
        if (said.first_error > 0) {
            const std::size_t l = said.first_error - 1;
            const auto [from, to] = region(lines[l], l, kind);
            if (nothing_between(left, truth, from, to)) ++s.first_right;
        }
    }
    if (!checker.empty()) {
        std::remove((temp_dir + "/A.java").c_str());
        std::remove((temp_dir + "/a.c").c_str());
        ::rmdir(temp_dir.c_str());
    }
    if (mode == "fix") {
        for (int k = 0; k < 3; ++k) {
            const FixScore& f = fix_score[k];
            std::printf("fix %s: mutants %d notes %d fixes %d balanced %d same %d blanks-only %d line-fixes %d\n", fix_kinds[k], f.mutants,
                        f.notes, f.fixes, f.balanced, f.same, f.blanks_only, f.line_fixes);
        }
        return 0;
    }
    if (mode == "intact") {
        std::printf("intact files %d unbalanced %d place-notes %d explaining-notes %d\n", intact_files, unbalanced, place_notes, explaining);
    } else if (mode == "two") {
        std::printf("two files %d both %d half %d wrong %d notes %d\n", score[0].files + score[1].files, both, half, wrong_two, notes_two);
    } else {
        const char* names[] = {"lost {", "lost }"};
        for (int k = 0; k < (mode == "extra" ? 1 : 2); ++k) {
            const Score& s = score[k];
            std::printf("%s files %d right %d wrong %d hints %d first-error-right %d\n", mode == "extra" ? "extra }" : names[k], s.files, s.right, s.wrong,
                        s.right + s.wrong, s.first_right);
        }
    }
    return 0;
}
