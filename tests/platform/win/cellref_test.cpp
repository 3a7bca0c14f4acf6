// Cell references shared by the workbook library and the grid.
#include "platform/win/cellref.h"

#include <gtest/gtest.h>

namespace {

TEST(CellRef, ColumnLettersAndCellNames)
{
    const struct {
        int col;
        const char *letters;
    } columns[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {255, "IV"}, {701, "ZZ"}, {702, "AAA"}, {-1, ""}};
    for (const auto &c : columns)
        EXPECT_EQ(QString::fromLatin1(c.letters), cellref::columnLetters(c.col)) << c.col;
    EXPECT_EQ(QStringLiteral("B7"), cellref::cellName(6, 1));
    EXPECT_EQ(QStringLiteral("IV65536"), cellref::cellName(65535, 255));
}

// Parsing within given limits, with no more letters and digits than the
// last column and row have.
TEST(CellRef, ReferencesInsideTheLimits)
{
    const struct {
        const char *text;
        int maxRows, maxColumns;
        bool ok;
        int r1, c1, r2, c2; // the corners when ok
    } cases[] = {
        {"B7", 65536, 256, true, 6, 1, 6, 1},
        {"iv65536", 65536, 256, true, 65535, 255, 65535, 255},
        {"IW1", 65536, 256, false, 0, 0, 0, 0},
        {"A65537", 65536, 256, false, 0, 0, 0, 0},
        {"A065536", 65536, 256, false, 0, 0, 0, 0}, // six digits where the last row has five
        {"A01", 65536, 256, true, 0, 0, 0, 0},
        {"AAA1", 65536, 256, false, 0, 0, 0, 0},
        {"AAA1", 1048576, 16384, true, 0, 702, 0, 702},
        {"C3:A1", 65536, 256, true, 0, 0, 2, 2},
        {"A0", 65536, 256, false, 0, 0, 0, 0},
        {"A", 65536, 256, false, 0, 0, 0, 0},
        {"7", 65536, 256, false, 0, 0, 0, 0},
        {"A1:", 65536, 256, false, 0, 0, 0, 0},
        {"A1 ", 65536, 256, false, 0, 0, 0, 0},
        {"", 65536, 256, false, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        cellref::CellRange r;
        ASSERT_EQ(c.ok, cellref::parseReference(QString::fromLatin1(c.text), c.maxRows, c.maxColumns, &r)) << c.text;
        if (!c.ok)
            continue;
        EXPECT_EQ(c.r1, r.first.row) << c.text;
        EXPECT_EQ(c.c1, r.first.col) << c.text;
        EXPECT_EQ(c.r2, r.last.row) << c.text;
        EXPECT_EQ(c.c2, r.last.col) << c.text;
    }
}

} // namespace
