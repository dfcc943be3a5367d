// SPDX-License-Identifier: MIT
#include "core/hint/brace_hint.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/hint_lines.h"

namespace mirutona {

namespace {

using test::lines_of;

struct Shape {
    const char* name;
    Language language;
    const char* text;       // with one brace lost (or none, or two)
    char brace = '\0';      // the hint expected; '\0' for none
    std::int64_t line = 0;
    HintSpot spot = HintSpot::line_start;
    std::int64_t column = 0;
    HintKind kind = HintKind::lost;
    std::int64_t last_line = 0; // conditional
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

std::optional<BraceHint> hint_for(const std::vector<std::string>& lines, const ScanRules& rules)
{
    return find_brace_hint(rules, test::read_lines(lines));
}

const Shape shapes[] = {
    // A '}' lost: the line that comes back to the block's indentation.
    {"EndOfIf", Language::java,
     "class A {\n"
     "    void f(int x) {\n"
     "        if (x > 0) {\n"
     "            g();\n"
     "\n"
     "        h();\n"
     "    }\n"
     "}",
     '}', 6, HintSpot::line_start, 9},
    {"EndOfMethod", Language::java,
     "class A {\n"
     "    void f() {\n"
     "        g();\n"
     "\n"
     "\n"
     "    void h() {\n"
     "        i();\n"
     "    }\n"
     "}",
     '}', 6, HintSpot::line_start, 5},
    {"EndOfNestedClass", Language::java,
     "class A {\n"
     "    static class B {\n"
     "        int x;\n"
     "\n"
     "    int y;\n"
     "}",
     '}', 5, HintSpot::line_start, 5},
    {"BeforeElse", Language::c,
     "void f(int x)\n"
     "{\n"
     "    if (x) {\n"
     "        a();\n"
     "     else {\n"
     "        b();\n"
     "    }\n"
     "}",
     '}', 5, HintSpot::line_start, 6},
    {"LastInTheFile", Language::c,
     "int f(void)\n"
     "{\n"
     "    return 0;\n",
     '}', 4, HintSpot::line_start, 1},
    {"Tabs", Language::c,
     "void f(int x)\n"
     "{\n"
     "\tif (x) {\n"
     "\t\ta();\n"
     "\n"
     "\tb();\n"
     "}",
     '}', 6, HintSpot::line_start, 9},
    {"TabsAndSpacesGnu", Language::c,
     "int f (int x)\n"
     "{\n"
     "  if (x)\n"
     "    {\n"
     "      a ();\n"
     "      if (x > 1)\n"
     "\t{\n"
     "\t  b ();\n"
     "\n"
     "      c ();\n"
     "    }\n"
     "  return 0;\n"
     "}",
     '}', 10, HintSpot::line_start, 7},
    // A '{' lost: a '}' deeper than the block it closes, and the line above at its indentation.
    {"AfterIf", Language::c,
     "void f(int x)\n"
     "{\n"
     "    if (x > 0)\n"
     "        a();\n"
     "        b();\n"
     "    }\n"
     "    c();\n"
     "}",
     '{', 3, HintSpot::line_end, 15},
    // A block of its own that lost its '{', in C code that writes '{' alone
    // only after heads.
    {"BlockOfItsOwnInGnuCode", Language::c,
     "int\n"
     "main (void)\n"
     "{\n"
     "  if (a)\n"
     "    {\n"
     "      b ();\n"
     "    }\n"
     "  c ();\n"
     "\n"
     "    int d = e ();\n"
     "    f (d);\n"
     "  }\n"
     "  return 0;\n"
     "}",
     '{', 8, HintSpot::line_end, 8},
    {"AfterMethodHead", Language::java,
     "class A {\n"
     "    void f()\n"
     "        g();\n"
     "        h();\n"
     "    }\n"
     "\n"
     "    void i() {\n"
     "        j();\n"
     "    }\n"
     "}",
     '{', 2, HintSpot::line_end, 13},
    {"AfterElse", Language::c,
     "void f(int x)\n"
     "{\n"
     "    if (x) {\n"
     "        a();\n"
     "    } else\n"
     "        b();\n"
     "        c();\n"
     "    }\n"
     "}",
     '{', 5, HintSpot::line_end, 11},
    {"AfterTry", Language::java,
     "class A {\n"
     "    void f() {\n"
     "        try\n"
     "            g();\n"
     "            h();\n"
     "        } catch (Exception e) {\n"
     "            i();\n"
     "        }\n"
     "    }\n"
     "}",
     '{', 3, HintSpot::line_end, 12},
    {"AllmanOnItsOwnLine", Language::c,
     "void f(int x)\n"
     "{\n"
     "    if (x)\n"
     "\n"
     "        a();\n"
     "        b();\n"
     "    }\n"
     "}",
     '{', 3, HintSpot::line_end, 11},
    {"InARowOfAnArray", Language::java,
     "class A {\n"
     "    static final Object[][] T = {\n"
     "        { \"a\", \"b\" },\n"
     "         \"c\", \"d\" },\n"
     "        { \"e\", \"f\" },\n"
     "    };\n"
     "}",
     '{', 4, HintSpot::in_line, 10},
    {"NamespaceThatNamesItself", Language::c,
     "namespace outer {\n"
     "namespace inner {\n"
     "int f();\n"
     "\n"
     "} // namespace outer\n",
     '}', 5, HintSpot::line_start, 1},
    // A '}' too many: the one that closes a block before its lines end.
    {"ExtraAfterAnnotation", Language::java,
     "class A {\n"
     "    @Override\n"
     "    }\n"
     "    public void m() {\n"
     "        a();\n"
     "    }\n"
     "}",
     '}', 3, HintSpot::in_line, 5, HintKind::extra},
    {"ExtraAtTheBlocksIndentation", Language::c,
     "int f(int x)\n"
     "{\n"
     "    x++;\n"
     "    }\n"
     "    return x;\n"
     "}\n"
     "\n"
     "int g(void)\n"
     "{\n"
     "    return 1;\n"
     "}",
     '}', 4, HintSpot::in_line, 5, HintKind::extra},
    {"ExtraAtTheOpenersIndentation", Language::c,
     "int f(int x)\n"
     "{\n"
     "    x++;\n"
     "}\n"
     "    return x;\n"
     "}\n"
     "\n"
     "int g(void)\n"
     "{\n"
     "    return 1;\n"
     "}",
     '}', 4, HintSpot::in_line, 1, HintKind::extra},
    {"ExtraAfterAnOperator", Language::java,
     "class A {\n"
     "    boolean f(int x) {\n"
     "        return x > 0 &&\n"
     "            }\n"
     "            x < 9;\n"
     "    }\n"
     "}",
     '}', 4, HintSpot::in_line, 13, HintKind::extra},
    {"ExtraAsABlocksFirstLine", Language::java,
     "class A {\n"
     "    void f() {\n"
     "        }\n"
     "        a();\n"
     "        b();\n"
     "    }\n"
     "\n"
     "    void g() {\n"
     "        c();\n"
     "    }\n"
     "}",
     '}', 3, HintSpot::in_line, 9, HintKind::extra},
    // In C, not a '{' lost from the head above, which would open an empty block.
    {"ExtraBetweenAHeadAndItsOpen", Language::c,
     "int f(void)\n"
     "{\n"
     "    return 0;\n"
     "}\n"
     "\n"
     "static int\n"
     "g(int x)\n"
     "}\n"
     "{\n"
     "    return x;\n"
     "}\n"
     "\n"
     "int h(void)\n"
     "{\n"
     "    return 1;\n"
     "}",
     '}', 8, HintSpot::in_line, 1, HintKind::extra},
    {"ExtraInAClassBelowAHead", Language::c,
     "class A {\n"
     "public:\n"
     "  int f(int x) const\n"
     "  }\n"
     "  {\n"
     "    return x;\n"
     "  }\n"
     "  int g();\n"
     "};",
     '}', 4, HintSpot::in_line, 3, HintKind::extra},
    {"ExtraClosingANamespaceBelowAHead", Language::c,
     "namespace std {\n"
     "\n"
     "  template<typename T>\n"
     "    inline bool\n"
     "    other(T* p)\n"
     "    {\n"
     "      return p != 0;\n"
     "    }\n"
     "\n"
     "  template<typename T>\n"
     "    inline bool\n"
     "    same(T* p,\n"
     "         T* q)\n"
     "    }\n"
     "    {\n"
     "      return p == q;\n"
     "    }\n"
     "\n"
     "  int g();\n"
     "}",
     '}', 14, HintSpot::in_line, 5, HintKind::extra},
    // A function's only block, its first line a '}' too many: the lines
    // it left show the indentation.
    {"ExtraAsTheOnlyBlocksFirstLine", Language::c,
     "int\n"
     "seek (FILE *fp, long offset)\n"
     "{\n"
     "  }\n"
     "  /* Use the replacement.  */\n"
     "  return seeko (fp, (off_t) offset);\n"
     "}",
     '}', 4, HintSpot::in_line, 3, HintKind::extra},
    // Between functions, after a function whose lines disagree somewhere.
    {"ExtraBetweenFunctions", Language::c,
     "int f(int x)\n"
     "{\n"
     "    if (x)\n"
     "      return 1;\n"
     "    x++;\n"
     "        return x;\n"
     "}\n"
     "\n"
     "static int n;\n"
     "}\n"
     "int g(void)\n"
     "{\n"
     "    return 1;\n"
     "}",
     '}', 10, HintSpot::in_line, 1, HintKind::extra},
    {"ExtraBelowATypeLine", Language::c,
     "int f(void)\n"
     "{\n"
     "    return 0;\n"
     "}\n"
     "\n"
     "static int\n"
     "}\n"
     "g(int x)\n"
     "{\n"
     "    return x;\n"
     "}",
     '}', 7, HintSpot::in_line, 1, HintKind::extra},
    // A head whose '{' stands deeper on the next line (GNU) has lost none.
    {"ExtraAfterAGnuBlock", Language::c,
     "int f (int fd)\n"
     "{\n"
     "  if (fd < 0)\n"
     "    {\n"
     "      if (close (fd) < 0)\n"
     "        {\n"
     "          errno = EBADF;\n"
     "          return -1;\n"
     "        }\n"
     "      }\n"
     "      return fd;\n"
     "    }\n"
     "  return 0;\n"
     "}",
     '}', 10, HintSpot::in_line, 7, HintKind::extra},
    // Below an "if" without braces, at its indentation: in a text that opens
    // such blocks GNU's way, that if's '}' would stand a half step deeper,
    // so this one is too many; where they open at the head's end, a '{'
    // lost there reads as well.
    {"ExtraAtAnIfInGnuBlocks", Language::c,
     "int f (struct list *l, int n)\n"
     "{\n"
     "  if (l->array == NULL)\n"
     "    {\n"
     "      l->array = malloc (n);\n"
     "      if (l->array != NULL)\n"
     "        {\n"
     "          l->used = 0;\n"
     "        }\n"
     "    }\n"
     "  if (l->array == NULL)\n"
     "    return -1;\n"
     "  }\n"
     "  l->size = n;\n"
     "  return 0;\n"
     "}",
     '}', 13, HintSpot::in_line, 3, HintKind::extra},
    {"LostAtAnIfInBlocksOpenedAtTheHead", Language::c,
     "int f (struct list *l, int n)\n"
     "{\n"
     "  if (l->array == NULL) {\n"
     "      l->array = malloc (n);\n"
     "      if (l->array != NULL) {\n"
     "          l->used = 0;\n"
     "      }\n"
     "  }\n"
     "  if (l->array == NULL)\n"
     "    return -1;\n"
     "  }\n"
     "  l->size = n;\n"
     "  return 0;\n"
     "}",
     '{', 9, HintSpot::line_end, 24},
    {"ExtraUnderAnIfWithoutBraces", Language::c,
     "int f(void)\n"
     "{\n"
     "\tif (a)\n"
     "\t\tb();\n"
     "\tif (c)\n"
     "\t\t}\n"
     "\t\td();\n"
     "\treturn 0;\n"
     "}\n"
     "\n"
     "int g(void)\n"
     "{\n"
     "\treturn 1;\n"
     "}",
     '}', 6, HintSpot::in_line, 17, HintKind::extra},
    // A statement that goes on at its block's opener: the '}' before it.
    {"ArrayInAnAnnotationLostItsClose", Language::java,
     "@RunWith(Suite.class)\n"
     "@SuiteClasses({\n"
     "        ATest.class,\n"
     "        BTest.class\n"
     ")\n"
     "public class AllTests {\n"
     "}",
     '}', 5, HintSpot::line_start, 1},
    // A block of its own after a statement, in a text that writes them.
    {"BareBlockLostItsBrace", Language::c,
     "int main (void)\n"
     "{\n"
     "  {\n"
     "    int a = 1;\n"
     "    use (a);\n"
     "  }\n"
     "  check (x);\n"
     "  \n"
     "    int b = 2;\n"
     "    use (b);\n"
     "  }\n"
     "  return 0;\n"
     "}",
     '{', 7, HintSpot::line_end, 13},
    // A macro alone that opens a block the way a head does, the block's
    // lines deeper: its '{' lost after it.
    {"LostAfterAMacroThatOpensABlock", Language::c,
     "int\n"
     "close_nothrow (int fd)\n"
     "{\n"
     "  int result;\n"
     "\n"
     "  TRY_INVAL\n"
     "    {\n"
     "      result = _close (fd);\n"
     "    }\n"
     "  CATCH_INVAL\n"
     "\n"
     "      result = -1;\n"
     "      errno = EBADF;\n"
     "    }\n"
     "  DONE_INVAL;\n"
     "\n"
     "  return result;\n"
     "}",
     '{', 10, HintSpot::line_end, 14},
    // A function's type line as deep as a body, its head at the margin: the
    // '}' goes before the type line, not between it and the head.
    {"LostCloseBeforeAnIndentedTypeLine", Language::c,
     "\tpublic int\n"
     "first(a)\n"
     "\tint a;\n"
     "{\n"
     "\tif (a)\n"
     "\t\treturn 1;\n"
     "\treturn 0;\n"
     "\n"
     "/* The second. */\n"
     "\tpublic int\n"
     "second(b)\n"
     "\tint b;\n"
     "{\n"
     "\treturn b;\n"
     "}",
     '}', 10, HintSpot::line_start, 9},
    // Old-style heads whose parameters' declarations stand as deep as a
    // body: the '}' lost before the next head is found all the same.
    {"LostCloseBetweenOldStyleFunctions", Language::c,
     "int add(a, b, c)\n"
     "    int a;\n"
     "    int b;\n"
     "    int c;\n"
     "{\n"
     "    return a + b + c;\n"
     "}\n"
     "\n"
     "int twice(a)\n"
     "    int a;\n"
     "{\n"
     "    return add(a, a, 0);\n"
     "\n"
     "/* The third. */\n"
     "int neg(a, b)\n"
     "    int a;\n"
     "    int b;\n"
     "{\n"
     "    return b - a;\n"
     "}",
     '}', 15, HintSpot::line_start, 1},
    // An old-style head below its type line, its parameters declared at the
    // margin: the '{' lost after the last declaration.
    {"LostOpenAfterDeclarationsAtTheMargin", Language::c,
     "char *\n"
     "copy (dest, src, l)\n"
     "char *dest, *src;\n"
     "int l;\n"
     "\n"
     "\tchar *ret = dest;\n"
     "\n"
     "\twhile (l--)\n"
     "\t\t*dest++ = *src++;\n"
     "\n"
     "\treturn ret;\n"
     "}",
     '{', 4, HintSpot::line_end, 7},
    // A namespace's '}' lost from "} // end namespace b": the comment left
    // behind names the namespace still open.
    {"LostNamespaceCloseBesideItsComment", Language::c,
     "namespace a {\n"
     "namespace b {\n"
     "class C;\n"
     " // end namespace b\n"
     "\n"
     "class D {\n"
     "  int x;\n"
     "};\n"
     "} // end namespace a",
     '}', 4, HintSpot::line_start, 2},
    // An empty block's '}' deeper than what follows is no block's first
    // line: the class head above lost its '{'.
    {"EmptyBlockAfterAHeadThatLostItsBrace", Language::java,
     "class A {\n"
     "\n"
     "    static class B extends C \n"
     "        @Override\n"
     "        public void run() {\n"
     "        }\n"
     "    }\n"
     "\n"
     "    void f() {\n"
     "        g();\n"
     "    }\n"
     "}",
     '{', 3, HintSpot::line_end, 29},
    // Braces the compiler never sees out of balance: no place, the lines that explain it.
    {"IfdefBranchesOpenOneBlockEach", Language::c,
     "int f(int x)\n"
     "{\n"
     "#ifdef A\n"
     "    if (x > 1) {\n"
     "#else\n"
     "    if (x > 0) {\n"
     "#endif\n"
     "        x++;\n"
     "    }\n"
     "    return x;\n"
     "}",
     '\0', 3, HintSpot::line_start, 1, HintKind::conditional, 7},
    {"IfWithoutElseClosesTwice", Language::c,
     "void f(int x)\n"
     "{\n"
     "    while (x) {\n"
     "        x--;\n"
     "  #if DEBUG\n"
     "    }\n"
     "    g();\n"
     "  #elif TRACE\n"
     "    }\n"
     "  #endif\n"
     "}",
     '\0', 5, HintSpot::line_start, 3, HintKind::conditional, 10},
    // A '{' lost or a '}' too many: where a head above at the '}''s
    // indentation could have lost its '{', the '{' lost wins (as it did before
    // a '}' too many was ever named), even where the text has blocks without
    // braces.
    {"LostOpenOrExtraClose", Language::c,
     "int f(int x)\n"
     "{\n"
     "    if (x < 0)\n"
     "        x = 0;\n"
     "    if (x > 0)\n"
     "        x++;\n"
     "    }\n"
     "    return x;\n"
     "}",
     '{', 5, HintSpot::line_end, 15},
    {"LostOpenAfterAMethodHeadBesideBracelessIfs", Language::java,
     "class A {\n"
     "    A(String f) {\n"
     "        if (f == null)\n"
     "            throw new NullPointerException();\n"
     "        this.f = f;\n"
     "    }\n"
     "\n"
     "    String f()\n"
     "        return f;\n"
     "    }\n"
     "}",
     '{', 8, HintSpot::line_end, 15},
    {"LostOpenWhereBlocksHaveBraces", Language::c,
     "int f(int x)\n"
     "{\n"
     "    if (x > 0)\n"
     "        x++;\n"
     "    }\n"
     "    return x;\n"
     "}",
     '{', 3, HintSpot::line_end, 15},
    // Tabs as wide as the file's own lines show: here four, where spaces and
    // tabs take turns at the same depth.
    {"TabsMeantAsFour", Language::java,
     "class A {\n"
     "    int f() {\n"
     "        return 1;\n"
     "\n"
     "    int g() {\n"
     "        return 2;\n"
     "    }\n"
     "\n"
     "\tvoid h() {\n"
     "\t\tx();\n"
     "\t}\n"
     "\n"
     "\tvoid k() {\n"
     "\t\ty();\n"
     "\t}\n"
     "}",
     '}', 5, HintSpot::line_start, 5},
    // A line that begins with a comment, judged by the code after it.
    {"CommentFirstLines", Language::c,
     "void f(int n)\n"
     "{\n"
     "\t/* step 1 */ for (i = 0; i < n; i++) {\n"
     "\t\tg();\n"
     "\t/* step 2 */ h();\n"
     "}\n"
     "\n"
     "void k(void)\n"
     "{\n"
     "\tm();\n"
     "}",
     '}', 5, HintSpot::line_start, 22},
    // A line whole in itself that lost its '}': the blanks it left.
    {"WholeLineInExternC", Language::c,
     "#ifdef __cplusplus\n"
     "extern \"C\" {\n"
     "#endif\n"
     "typedef struct { int quot; int rem;  div_t;\n"
     "\n"
     "int f(void);\n"
     "#ifdef __cplusplus\n"
     "}\n"
     "#endif\n",
     '}', 4, HintSpot::in_line, 37},
    // A '}' that closed a class too early, inside a namespace: the lines
    // after it are the class's.
    {"EarlyCloseInANamespace", Language::c,
     "namespace a {\n"
     "class C {\n"
     "public:\n"
     "  int f() const { return 1; }\n"
     "\n"
     "}\n"
     "  int g() const { return 2; }\n"
     "};\n"
     "}\n",
     '}', 6, HintSpot::in_line, 1, HintKind::extra},
    // "}" alone just above a type's end at its indentation.
    {"CloseAboveATypesEnd", Language::c,
     "typedef struct {\n"
     "    int a;\n"
     "    int b;\n"
     "}\n"
     "} pair;\n"
     "\n"
     "int f(void);\n",
     '}', 4, HintSpot::in_line, 1, HintKind::extra},
    // "}" alone among a declaration's parameters.
    {"CloseAmongParameters", Language::c,
     "#ifdef __cplusplus\n"
     "extern \"C\" {\n"
     "#endif\n"
     "\n"
     "static inline int f(int a)\n"
     "{\n"
     "  return a + 1;\n"
     "}\n"
     "\n"
     "int export_key(int key,\n"
     "               int format,\n"
     "               }\n"
     "               void *data,\n"
     "               int *size);\n"
     "\n"
     "int g(void);\n"
     "\n"
     "#ifdef __cplusplus\n"
     "}\n"
     "#endif\n",
     '}', 12, HintSpot::in_line, 16, HintKind::extra},
    // "}" just below a head's '{', the block's lines after it.
    {"CloseRightAfterTheOpen", Language::java,
     "class A {\n"
     "}\n"
     "    int x;\n"
     "\n"
     "    void f() {\n"
     "        g();\n"
     "    }\n"
     "}\n",
     '}', 2, HintSpot::in_line, 1, HintKind::extra},
    {"WholeLineStatementsEnd", Language::c,
     "struct timeval { long tv_sec, tv_usec; ;\n"
     "\n"
     "int f(void);\n",
     '}', 1, HintSpot::in_line, 40},
    {"OneLineBodyBelowItsHead", Language::c,
     "static int f(void)\n"
     "{ errno = ENOTSUP; return -1; \n"
     "\n"
     "int g(void);\n",
     '}', 2, HintSpot::in_line, 31},
    // An initializer whose items read alike with their '{' or without it:
    // the "};" that closes nothing tells.
    {"InitializerAtTheMargin", Language::c,
     "int a[] =\n"
     "  \n"
     "    1,\n"
     "    2\n"
     "  };\n"
     "\n"
     "int f(void)\n"
     "{\n"
     "  return a[0];\n"
     "}\n",
     '{', 1, HintSpot::line_end, 10},
    // A '}' lost among the closers the text ends with: anywhere among them
    // gives the same text; named at the blanks it left between two.
    {"AmongTheClosersAtTheEnd", Language::c,
     "namespace a {\n"
     "namespace b {\n"
     "class C {\n"
     "  int x;\n"
     "};\n"
     "\n"
     "}\n"
     "\n"
     "#endif\n",
     '}', 6, HintSpot::line_start, 1},
    // Not where a namespace opened after code, after one that may have
    // been closed there.
    {"NamespaceAfterCodeSaysNothing", Language::c,
     "namespace a {\n"
     "namespace b {\n"
     "struct S;\n"
     "\n"
     "namespace c {\n"
     "class C {\n"
     "  int x;\n"
     "};\n"
     "}\n"
     "}\n"},
    // An extern "C" head that "#endif" follows took its '{' on its own
    // line: the struct after the condition is no part of it.
    {"ExternCBeforeEndif", Language::c,
     "#ifdef __cplusplus\n"
     "extern \"C\"\n"
     "#endif\n"
     "\n"
     "struct s\n"
     "{\n"
     "  int x;\n"
     "};\n"
     "\n"
     "int f(void);\n"
     "\n"
     "#ifdef __cplusplus\n"
     "}\n"
     "#endif\n",
     '{', 2, HintSpot::line_end, 11},
    // A macro's definition whose braces alone do not balance, where the
    // code around it does: the brace was lost in it. Its lines as a text
    // of their own, one line by its braces.
    {"MacroBlock", Language::c,
     "#define SWAP(a, b)          \\\n"
     "    do {                    \\\n"
     "        int t_ = (a);       \\\n"
     "        if (t_ > 0) {       \\\n"
     "            (a) = (b);      \\\n"
     "                            \\\n"
     "        (b) = t_;           \\\n"
     "    } while (0)\n"
     "\n"
     "int main(void)\n"
     "{\n"
     "    return 0;\n"
     "}",
     '}', 7, HintSpot::line_start, 9},
    {"OneLineMacroInitializer", Language::c,
     "#define PAIR_INIT  0, 0 }\n"
     "\n"
     "int f(void)\n"
     "{\n"
     "    return 0;\n"
     "}",
     '{', 1, HintSpot::in_line, 20},
    {"OneLineMacroDoWhile", Language::c,
     "#define CLEAR(p) do { (p) = 0;  while (0)\n"
     "\n"
     "void f(int *p)\n"
     "{\n"
     "    CLEAR(*p);\n"
     "}",
     '}', 1, HintSpot::in_line, 33},
    // A macro that is only a brace is written not to balance.
    {"BraceMacroSaysNothing", Language::c,
     "#ifdef __cplusplus\n"
     "# define BEGIN_C extern \"C\" {\n"
     "# define END_C\n"
     "#else\n"
     "# define BEGIN_C\n"
     "# define END_C\n"
     "#endif\n"
     "BEGIN_C\n"
     "int f(void);\n"
     "END_C\n"},
    // No hint where the indentation says nothing, or more than one brace is lost.
    {"NoIndentation", Language::c,
     "void f(int x) {\n"
     "if (x) {\n"
     "a();\n"
     "\n"
     "b();\n"
     "}\n"
     "}"},
    {"TwoLost", Language::java,
     "class A {\n"
     "    void f() {\n"
     "        if (x) {\n"
     "            g();\n"
     "\n"
     "        h();\n"
     "\n"
     "    void i() {\n"
     "        j();\n"
     "    }\n"
     "}"},
    {"TwoLostOfEachKind", Language::c,
     "void f(int x)\n"
     "{\n"
     "    if (x)\n"
     "        a();\n"
     "        b();\n"
     "    }\n"
     "    while (x) {\n"
     "        c();\n"
     "\n"
     "    d();\n"
     "}"},
    {"ANamespaceSaysNothing", Language::c,
     "namespace a {\n"
     "int f();\n"
     "}\n"
     "namespace b {\n"
     "int g();\n"},
    {"Balanced", Language::c, "int f(void)\n{\n    return 0;\n}\n"},
};

class Hint : public testing::TestWithParam<Shape> {};

// Each shape under both rule sets: its braces lie outside comments and literals.
TEST_P(Hint, PointsAtTheLostBraceOrSaysNothing)
{
    const Shape& s = GetParam();
    const std::vector<std::string> lines = lines_of(s.text);
    for (const bool literals : {false, true}) {
        const std::optional<BraceHint> hint = hint_for(lines, ScanRules{literals, s.language});
        if (s.brace == '\0' && s.kind == HintKind::lost) {
            EXPECT_FALSE(hint) << "literals " << literals << ": " << hint->brace << " at " << hint->line;
            continue;
        }
        ASSERT_TRUE(hint) << "literals " << literals;
        EXPECT_EQ(hint->brace, s.brace);
        EXPECT_EQ(hint->line, s.line);
        EXPECT_EQ(hint->spot, s.spot);
        EXPECT_EQ(hint->at.line, s.line);
        EXPECT_EQ(hint->at.column, s.column);
        EXPECT_EQ(hint->kind, s.kind);
        if (s.kind == HintKind::conditional) {
            EXPECT_EQ(hint->last_line, s.last_line);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, Hint, testing::ValuesIn(shapes), [](const auto& info) { return std::string(info.param.name); });

// Two braces alike lost get a note each where each place is the note of
// the text with the other put back; the one-brace finder alone says nothing
// of them, and a text that lost one keeps its one note.
TEST(Hints, TwoLostAlike)
{
    const struct {
        const char* name;
        Language language;
        const char* text;
        std::vector<std::pair<std::int64_t, std::int64_t>> notes; // line, column
        char brace = '\0';
    } cases[] = {
        {"TwoClosesLost", Language::java,
         "class A {\n"
         "    void f() {\n"
         "        if (x) {\n"
         "            g();\n"
         "\n"
         "        h();\n"
         "\n"
         "    void i() {\n"
         "        j();\n"
         "    }\n"
         "}",
         {{6, 9}, {8, 5}}, '}'},
        {"TwoOpensLost", Language::c,
         "void f(int x)\n"
         "{\n"
         "    if (x)\n"
         "        a();\n"
         "    }\n"
         "    while (x)\n"
         "        c();\n"
         "    }\n"
         "    d();\n"
         "}",
         {{3, 11}, {6, 14}}, '{'},
        {"OneOfEachKind", Language::c,
         "void f(int x)\n"
         "{\n"
         "    if (x)\n"
         "        a();\n"
         "        b();\n"
         "    }\n"
         "    while (x) {\n"
         "        c();\n"
         "\n"
         "    d();\n"
         "}",
         {}},
        {"ThreeLost", Language::java,
         "class A {\n"
         "    void f() {\n"
         "        if (x) {\n"
         "            g();\n"
         "\n"
         "        h();\n"
         "\n"
         "    void i() {\n"
         "        j();\n"
         "\n"
         "    void k() {\n"
         "        l();\n"
         "    }\n"
         "}",
         {}},
        {"OneLost", Language::java, shapes[0].text, {{6, 9}}, '}'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> lines = lines_of(c.text);
        const ScanRules rules{false, c.language};
        const std::vector<BraceHint> hints = find_brace_hints(rules, test::read_lines(lines));
        ASSERT_EQ(hints.size(), c.notes.size());
        for (std::size_t i = 0; i < hints.size(); ++i) {
            EXPECT_EQ(hints[i].kind, HintKind::lost);
            EXPECT_EQ(hints[i].brace, c.brace);
            EXPECT_EQ(hints[i].line, c.notes[i].first);
            EXPECT_EQ(hints[i].at.column, c.notes[i].second);
        }
        if (c.notes.size() == 2) {
            EXPECT_FALSE(hint_for(lines, rules));
        }
    }
}

// Under the window's rules a brace in a literal counts: when such braces make
// up the difference, the note names the literal; the other rules never see it.
TEST(Hint, BracesInALiteral)
{
    const std::vector<std::string> lines = lines_of("class A {\n"
                                                    "    String open() {\n"
                                                    "        return \"{\" + '{';\n"
                                                    "    }\n"
                                                    "    String close() {\n"
                                                    "        return \"}\";\n"
                                                    "    }\n"
                                                    "}");
    const auto hint = hint_for(lines, ScanRules{false, Language::java});
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->kind, HintKind::literal);
    EXPECT_EQ(hint->brace, '{');
    EXPECT_EQ(hint->line, 3);
    EXPECT_EQ(hint->at.column, 17);
    EXPECT_FALSE(hint_for(lines, ScanRules{true, Language::java}));
}

// Columns count as the check counts them: tabs to the next multiple of 8,
// wide characters 2; the byte and character places follow the UTF-8 text.
TEST(Hint, ColumnsOfWideText)
{
    const auto hint = hint_for(lines_of("void f(int x)\n"
                                        "{\n"
                                        "    if (検査(x)) // 検査\n"
                                        "        a();\n"
                                        "        b();\n"
                                        "    }\n"
                                        "}"),
                               ScanRules{});
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->line, 3);
    EXPECT_EQ(hint->spot, HintSpot::line_end);
    EXPECT_EQ(hint->at.column, 17);
    EXPECT_EQ(hint->at.character, 15);
    EXPECT_EQ(hint->at.byte, 19);
}

// A line longer than the finder reads, or blocks deeper than it follows, give
// no hint, whatever else the text says.
TEST(Hint, BeyondItsBoundsSaysNothing)
{
    std::vector<std::string> lines = lines_of(shapes[0].text);
    lines.insert(lines.begin() + 1, std::string(most_hint_line + 1, ' ') + "x;");
    EXPECT_FALSE(hint_for(lines, ScanRules{}));

    std::vector<std::string> deep{"void f()", "{"};
    for (std::size_t i = 0; i <= most_hint_depth; ++i) deep.push_back(std::string(4 * (i + 1), ' ') + "if (x) {");
    deep.push_back("x;");
    EXPECT_FALSE(hint_for(deep, ScanRules{}));

    // More lines than a hand-written source has: the same text with blank
    // lines before it gets none.
    ASSERT_TRUE(hint_for(lines_of(shapes[0].text), ScanRules{}));
    std::vector<std::string> longer(most_hint_lines, std::string());
    for (const std::string& line : lines_of(shapes[0].text)) longer.push_back(line);
    EXPECT_FALSE(hint_for(longer, ScanRules{}));

    // Reading stops at the second '}' without partner.
    std::vector<std::string> two{"void f() {", "}", "}", "}"};
    std::int64_t read = 0;
    EXPECT_FALSE(find_brace_hint(ScanRules{}, [&](const HintLineVisitor& visit) {
        for (std::size_t i = 0; i < 1000; ++i) {
            ++read;
            if (!visit(i < two.size() ? two[i] : "x;")) break;
        }
        return true;
    }));
    EXPECT_EQ(read, 4);

    // And a text that cannot be read again gives none.
    EXPECT_FALSE(find_brace_hint(ScanRules{}, [](const HintLineVisitor&) { return false; }));
}

} // namespace

} // namespace mirutona
