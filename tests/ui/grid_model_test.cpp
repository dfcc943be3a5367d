#include "grid_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "colours.h"

namespace mirutona {
namespace {

TEST(GridModel, HeadersAreRowZeroAndColumnZero)
{
    GridModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(m.rowCount(), 1); // the designed 2 x 2 shape
    EXPECT_EQ(m.columnCount(), 1);

    m.set_cols(3);
    m.set_rows(4);
    m.set_text(0, 1, QStringLiteral("{}有無"));
    m.set_text(2, 0, QStringLiteral("2"));
    m.set_text(2, 2, QStringLiteral("int a;"));
    EXPECT_EQ(m.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("{}有無"));
    EXPECT_EQ(m.headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("2"));
    EXPECT_EQ(m.data(m.index(1, 1), Qt::DisplayRole).toString(), QStringLiteral("int a;"));
    EXPECT_EQ(m.data(m.index(1, 1), Qt::BackgroundRole).value<QColor>().rgb(), white);
    EXPECT_FALSE(m.data(m.index(1, 0), Qt::BackgroundRole).isValid()); // only source cells are coloured

    m.set_rows(2); // rows past the count go; the rest stay
    m.set_rows(4);
    EXPECT_EQ(m.text(2, 2), QString());
    EXPECT_EQ(m.text(0, 1), QStringLiteral("{}有無"));
    m.set_text(9, 9, QStringLiteral("x")); // outside: ignored
    EXPECT_EQ(m.text(9, 9), QString());
}

TEST(GridModel, BulkChangesSignalOnceAndStayInBounds)
{
    GridModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.set_cols(3);
    m.set_rows(10001);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);

    std::vector<QString> texts(10000, QStringLiteral("x"));
    m.set_column(2, 1, texts);
    m.paint_rows({3, 7, 20000, -1}, deep_pink);
    m.paint_span(9990, 20000, pale_green);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(m.back_color(7), deep_pink);
    EXPECT_EQ(m.back_color(10000), pale_green);

    m.reset_column(1, 1, 10000, white);
    EXPECT_EQ(m.back_color(7), white);
    EXPECT_EQ(m.text(5, 2), QStringLiteral("x"));

    m.clear();
    EXPECT_EQ(m.text(5, 2), QString());
    EXPECT_EQ(m.back_color(10000), white);
}

} // namespace
} // namespace mirutona
