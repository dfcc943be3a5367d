// SPDX-License-Identifier: MIT
#include <filesystem>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include "command_line.h"
#include "load_commands.h"
#include "qt_platform.h"
#include "support/temp_dir.h"
#include "translations.h"
#include "window_driver.h"
#include "eventually.h"

namespace mirutona {
namespace {

WindowCommand parse(std::vector<std::string> args)
{
    args.insert(args.begin(), "mirutona");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return parse_window_command(static_cast<int>(argv.size()), argv.data());
}

TEST(WindowCommandLine, FileHelpVersionAndMistakes)
{
    const std::string cwd = std::filesystem::current_path().string();
    using Kind = WindowCommand::Kind;
    const struct {
        std::vector<std::string> args;
        Kind kind;
        std::string file;
    } cases[] = {
        {{}, Kind::run, ""},
        {{"a.c"}, Kind::run, cwd + "/a.c"},
        {{"/src/../a.c"}, Kind::run, "/src/../a.c"}, // as given: a link or ".." is not resolved
        {{"bad\xFF.c"}, Kind::run, cwd + "/bad\xFF.c"}, // the name's own bytes
        {{"--", "-a.c"}, Kind::run, cwd + "/-a.c"},
        {{"--help"}, Kind::help, ""},
        {{"-h"}, Kind::help, ""},
        {{"--version"}, Kind::version, ""},
        {{"-v", "a.c"}, Kind::version, ""},
        {{"--bogus"}, Kind::wrong, ""},
        {{"a.c", "b.c"}, Kind::wrong, ""},
    };
    for (const auto& c : cases) {
        const WindowCommand command = parse(c.args);
        EXPECT_EQ(command.kind, c.kind) << testing::PrintToString(c.args);
        EXPECT_EQ(command.file, c.file) << testing::PrintToString(c.args);
        EXPECT_EQ(command.error.empty(), c.kind != Kind::wrong);
    }
}

// A file named on the command line loads as the menu loads the dialog's choice.
TEST(WindowCommandLine, NamedFileLoadsAsFromTheMenu)
{
    test::TempDir dir;
    test::write_file(dir.file("a.c"), "{\n}\n");
    test::WindowDriver w;
    load_named_file(w.form(), dir.file("a.c"));
    EXPECT_EQ(w.form().caption(), QStringLiteral("ミルトナ - ") + QString::fromStdString(dir.file("a.c")));
    EXPECT_EQ(w.form().table.line_cnt(), 2);

    test::WindowDriver empty;
    const test::WindowState before = empty.state();
    load_named_file(empty.form(), dir.file("missing.c"));
    EXPECT_EQ(empty.platform.messages, QStringList{QStringLiteral("ソースファイル読み込みを中断しました。")});
    EXPECT_EQ(empty.state(), before);
}

// Qt's own dialogs speak Japanese with the window, and その他(*.*) lists every
// file, one without a dot in its name too, while its caption stays as designed.
TEST(FileDialog, JapaneseAndEveryFileUnderAllFiles)
{
    ASSERT_TRUE(install_japanese_qt_translations(*QCoreApplication::instance()));
    test::TempDir dir;
    test::write_file(dir.file("Makefile"), "");
    test::write_file(dir.file("a.c"), "");
    const auto dialog = make_file_dialog(nullptr, QFileDialog::AcceptOpen,
                                         QStringLiteral("Cソース(*.c)|*.c|Javaソース(*.java)|*.java|その他(*.*)|*.*"));
    dialog->setDirectory(QString::fromStdString(dir.path()));
    const auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text(), QStringLiteral("開く(&O)"));
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));

    const auto* filters = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(filters, nullptr);
    QStringList shown;
    for (int i = 0; i < filters->count(); ++i) shown << filters->itemText(i);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Cソース(*.c)"), QStringLiteral("Javaソース(*.java)"), QStringLiteral("その他(*.*)")}));

    const auto names_listed = [&] {
        const auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        QStringList names;
        for (int r = 0; list && r < list->model()->rowCount(list->rootIndex()); ++r)
            names << list->model()->index(r, 0, list->rootIndex()).data().toString();
        names.sort();
        return names;
    };
    dialog->selectNameFilter(dialog->nameFilters().at(2));
    ASSERT_EVENTUALLY_EQ(names_listed(), (QStringList{QStringLiteral("Makefile"), QStringLiteral("a.c")}));
    dialog->selectNameFilter(dialog->nameFilters().at(0));
    ASSERT_EVENTUALLY_EQ(names_listed(), QStringList{QStringLiteral("a.c")});

    // The detail view's size, type and date speak Japanese too, in any locale.
    test::write_file(dir.file("b.c"), std::string(306, ' '));
    QDir(QString::fromStdString(dir.path())).mkdir(QStringLiteral("sub"));
    dialog->selectNameFilter(dialog->nameFilters().at(2));
    const auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(tree, nullptr);
    const auto row_of = [&](const QString& name) {
        const QAbstractItemModel* m = tree->model();
        for (int r = 0; r < m->rowCount(tree->rootIndex()); ++r)
            if (m->index(r, 0, tree->rootIndex()).data().toString() == name) return r;
        return -1;
    };
    ASSERT_EVENTUALLY(row_of(QStringLiteral("b.c")) >= 0 && row_of(QStringLiteral("sub")) >= 0);
    const auto cell = [&](const QString& name, int column) {
        return tree->model()->index(row_of(name), column, tree->rootIndex()).data().toString();
    };
    EXPECT_EQ(cell(QStringLiteral("b.c"), 1), QStringLiteral("306 バイト"));
    EXPECT_EQ(cell(QStringLiteral("b.c"), 2), QStringLiteral("C ソースコード"));
    EXPECT_EQ(cell(QStringLiteral("sub"), 2), QStringLiteral("フォルダー"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d$"))
                    .match(cell(QStringLiteral("b.c"), 3))
                    .hasMatch());
}

} // namespace
} // namespace mirutona
