/*
 * Checks how a choice of list lines becomes table names and sheet numbers. Three parallel lists
 * hold captions, table codes and sheet numbers; Choose records line indexes, and the getters take
 * a position among the chosen lines, not a line index. Each test builds its own model, so no state
 * carries over.
 */
#include "conversion/workbook/choice_model.h"

#include <gtest/gtest.h>

using namespace lirvane;

namespace {

ChoiceModel eightLines(const QStringList &sheets)
{
    ChoiceModel m;
    for (int i = 0; i < 8; ++i) {
        m.lstData[0] << QStringLiteral("line %1").arg(i);
        m.lstData[1] << QStringLiteral("Table0%1").arg(i + 2);
    }
    m.lstData[2] = sheets;
    return m;
}

} // namespace

TEST(ChoiceModel, ChosenLinesInListOrder)
{
    ChoiceModel m = eightLines({"5", "6", "8", "9", "10", "11", "12", "13"});
    EXPECT_EQ(m.SelectedIndex(0), -1); // nothing chosen yet
    m.Choose({5, 2, 5});
    EXPECT_TRUE(m.DoRead);
    EXPECT_EQ(m.SelectedCount(), 2);
    struct Case { int i; int line; int sheet; const char *table; } cases[] = {
        {0, 2, 8, "Table04"}, {1, 5, 11, "Table07"}, {2, 0, 0, ""}, {-1, -1, -1, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(m.SelectedIndex(c.i), c.line) << c.i;
        EXPECT_EQ(m.SheetIndex(c.i), c.sheet) << c.i;
        EXPECT_EQ(m.SelectedTable(c.i), QString::fromLatin1(c.table)) << c.i;
    }
    // A line past the list is no choice.
    m.Choose({9});
    EXPECT_EQ(m.SelectedCount(), 0);
    m.ClearChoice();
    EXPECT_EQ(m.SelectedIndex(0), -1);
    EXPECT_EQ(m.SheetIndex(0), -1);
}

TEST(ChoiceModel, ChoosingNoLineLeavesNothingChosen)
{
    ChoiceModel m = eightLines({});
    m.Choose({});
    EXPECT_EQ(m.SelectedCount(), 0);
    EXPECT_EQ(m.SelectedIndex(0), -1);
    EXPECT_EQ(m.SheetIndex(0), -1);
}

TEST(ChoiceModel, SheetNumbersReadAsSixteenBitNumbers)
{
    // Halves round to the even number, so "6.5" gives 6. 70000 is above 32767 and gives 0.
    struct Case { const char *text; int sheet; } cases[] = {
        {"7", 7}, {" 12 ", 12}, {"7.6", 8}, {"6.5", 6}, {"70000", 0}, {"-40000", 0}, {"abc", 0}, {"", 0},
    };
    for (const Case &c : cases) {
        ChoiceModel m = eightLines({"5", QString::fromLatin1(c.text)});
        m.Choose({1});
        EXPECT_EQ(m.SheetIndex(0), c.sheet) << c.text;
    }
    // An export's list has no sheet numbers.
    ChoiceModel save = eightLines({});
    save.Choose({3});
    EXPECT_EQ(save.SheetIndex(0), 0);
    EXPECT_EQ(save.SelectedTable(0), QString("Table05"));
}
