// SPDX-License-Identifier: MIT
#include "grid_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "colours.h"
#include "core/check/check_results.h"
#include "core/files/line_table.h"

namespace mirutona {
namespace {

TEST(GridModel, ShowsTheTableAndTheResultsOfItsCheck)
{
    LineTable table;
    CheckResults results;
    GridModel m(table, results);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(m.rowCount(), 1); // the designed 2 x 2 shape
    EXPECT_EQ(m.columnCount(), 1);

    table.src_line = {"{", "int a;", "}"};
    m.set_cols(3);
    m.set_rows(10001);
    m.set_header(1, QStringLiteral("{}有無"));
    EXPECT_EQ(m.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("{}有無"));
    EXPECT_EQ(m.headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("2"));
    EXPECT_EQ(m.data(m.index(1, 1), Qt::DisplayRole).toString(), QStringLiteral("int a;"));
    EXPECT_EQ(m.text(4, 2), QString()); // rows past the text are empty
    EXPECT_EQ(m.text(4, 0), QString());
    EXPECT_EQ(m.data(m.index(1, 1), Qt::BackgroundRole).value<QColor>().rgb(), white);
    EXPECT_FALSE(m.data(m.index(1, 0), Qt::BackgroundRole).isValid()); // only source cells are coloured

    results = CheckResults(scan_lines(table.src_line), 3);
    EXPECT_EQ(m.text(1, 1), QString()); // not until the check is of this text
    table.chk_done = true;
    EXPECT_EQ(m.text(1, 1), QStringLiteral("{3 "));
    EXPECT_EQ(m.text(9, 9), QString());
}

TEST(GridModel, LongLineIsShownCutButKeptWhole)
{
    LineTable table;
    CheckResults results;
    GridModel m(table, results);
    table.src_line = {std::string(100000, 'x')};
    m.set_cols(3);
    m.set_rows(2);
    EXPECT_EQ(m.text(1, 2).size(), 100000);
    EXPECT_LT(m.data(m.index(0, 1), Qt::DisplayRole).toString().size(), 10000);
}

TEST(GridModel, PaintingSignalsOnceAndStaysInBounds)
{
    LineTable table;
    CheckResults results;
    GridModel m(table, results);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.set_cols(3);
    m.set_rows(10001);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);

    m.paint_rows({3, 7, 20000, -1}, deep_pink);
    m.paint_span(9990, 20000, pale_green);
    m.paint_span(0, 10000, white);
    m.paint_span(5, 2, pale_green); // nothing
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(m.back_color(7), white);

    m.paint_rows({7}, deep_pink);
    m.set_rows(5);
    m.set_rows(10);
    EXPECT_EQ(m.back_color(7), white); // rows that went and came back are new
    m.paint_rows({3}, deep_pink);
    m.clear();
    EXPECT_EQ(m.back_color(3), white);
}

} // namespace
} // namespace mirutona
