// The fixed rows of the summary tables of the second chart of accounts
// (chart code 1). A number in a position is an index of G_Tables ("Table01"
// at 1). Several items use the half-width colon ":" where a like item
// elsewhere has the full-width "："; both are kept as they are.
#include "conversion/formulas/layout_notation.h"

namespace lirvane {

using namespace layout_notation;

namespace {

// All items are literal, so this layout needs no child table in G_Tables. The 8 blanks set the
// three total rows apart.
constexpr LayoutLine kTable01[] = {
    {1, 1, number(), text("流动资产")},
    {2, 2, number(), text("长期投资")},
    {3, 3, number(), text("贷款")},
    {4, 4, number(), text("固定资产")},
    {5, 5, number(), text("其中: 在建工程 ")},
    {6, 6, number(), text("无形资产及其他资产")},
    {7, 7, number(), text("其中：无形资产")},
    {8, 8, number(), text(8, "资产总计")},
    {9, 9, number(), text("流动负债")},
    {10, 10, number(), text("长期负债")},
    {11, 11, number(), text(8, "负债总计")},
    {12, 12, number(), text(8, "净 资 产")},
};

// The offset changes wherever layout rows and table indexes drift apart. Rows 2 to 4 take the
// tables at 4 to 6; row 5 has no table, and 7 to 9 are the children listed under Table03-03, so
// rows 6 to 10 need +4 to reach 10 to 14. In the same way rows 50 to 71 reach 55 to 76. After
// inserting or removing a row, recheck every rowPlus below it.
constexpr LayoutLine kTable02[] = {
    {1, 1, number(), text("一：流动资产")},
    {2, 4, number(), cap1(6, rowPlus(2))},
    {5, 5, number(), text(6, "减：短期投资跌价准备")},
    {6, 10, number(), cap1(6, rowPlus(4))},
    {11, 11, number(), text(6, "应收款项小计")},
    {12, 12, number(), text(6, "减：坏帐准备")},
    {13, 13, number(), text(6, "应收款项净额")},
    {14, 24, number(), cap1(6, rowPlus(1))},
    {25, 25, number(), text(6, "流动资产合计")},
    {26, 26, number(), text("二：长期投资")},
    {27, 28, number(), cap3(6, "", rowPlus(0))},
    {29, 29, number(), text(6, "减:投资风险准备")},
    {30, 30, number(), text("三：贷款")},
    {31, 31, number(), cap1(6, at(29))},
    {32, 32, number(), titled(6, "减：", ItemRule::FirstPart, at(30))},
    {33, 33, number(), text("四：固定资产")},
    {34, 34, number(), text(6, "固定资产原值")},
    {35, 35, number(), text(6, "减：累计折旧")},
    {36, 36, number(), text(6, "固定资产净值")},
    {37, 39, number(), cap1(6, rowPlus(2))},
    {40, 40, number(), text(6, "固定资产合计")},
    {41, 41, number(), text("五：无形资产及其他资产")},
    {42, 45, number(), cap1(6, rowPlus(1))},
    {46, 46, number(), cap1(6, at(53))},
    {47, 47, number(), text(6, "无形资产及其他资产合计")},
    {48, 48, number(), text("六：资产合计")},
    {49, 49, number(), text("七：流动负债")},
    {50, 71, number(), cap1(6, rowPlus(5))},
    {72, 72, number(), text(6, "流动负债合计")},
    {73, 73, number(), text("八：长期负债")},
    {74, 81, number(), cap1(6, rowPlus(4))},
    {82, 82, number(), cap3(6, "其中：", at(86))},
    {83, 83, number(), cap1(6, at(88))},
    {84, 84, number(), text(6, "长期负债合计")},
    {85, 85, number(), text("九：负债合计")},
    {86, 86, number(), text("十：所有者权益")},
    {87, 87, number(), text(6, "实收资本")},
    {88, 88, number(), text(6, "营运资本")},
    {89, 89, number(), text(6, "外汇营运资本")},
    {90, 90, number(), text(6, "资本公积")},
    {91, 91, number(), text(6, "盈余公积")},
    {92, 92, number(), text(6, "其中:公益金")},
    {93, 93, number(), text(6, "总准备金")},
    {94, 94, number(), text(6, "未分配利润")},
    {95, 95, number(), text(6, "所有者权益合计")},
    {96, 96, number(), text("十一：负债及所有者权益合计")},
};

// The code offset falls by one for each uncoded row above it: row 5 gives 3-4 with -1, and after
// the uncoded rows 10 to 12, row 13 gives 3-9 with -4. The titles come from 4 to 6, 10 to 14 and
// 15 to 25, the same tables as in Table02.
constexpr LayoutLine kTable03[] = {
    {1, 3, running("3-", 0), cap1(rowPlus(3))},
    {4, 4, none(), text("减:短期投资跌价准备")},
    {5, 9, running("3-", -1), cap1(rowPlus(5))},
    {10, 10, none(), text("应收款项小计")},
    {11, 11, none(), text("减：坏帐准备")},
    {12, 12, none(), text("应收款项净额")},
    {13, 23, running("3-", -4), cap1(rowPlus(2))},
    {24, 24, code("3"), text("流动资产合计")},
};

// Rows 1 to 3 list the tables at 7 to 9. The total row takes its name from the table at 6,
// followed by "原值".
constexpr LayoutLine kTable03_03[] = {
    {1, 3, running("3-3-", 0), child(rowPlus(6))},
    {4, 4, code("3-3"), cap1(at(6), "原值")},
};

// Rows 1 and 2 show the full titles of the tables at 27 and 28; Table02 shows only their second
// part.
constexpr LayoutLine kTable04[] = {
    {1, 2, running("4-", 0), child(rowPlus(26))},
    {3, 3, none(), text("减：投资风险准备")},
    {4, 4, code("4"), text("长期投资净额")},
};

// No group 6-3: the group after 6-2 is 6-4, headed by its first child's
// first title part.
constexpr LayoutLine kTable06[] = {
    {1, 1, code("6-1"), text("房屋建筑物类合计")},
    {2, 4, running("6-1-", -1), child(rowPlus(30))},
    {5, 5, code("6-2"), text("设备类合计")},
    {6, 8, running("6-2-", -5), child(rowPlus(29))},
    {9, 9, code("6-4"), cap1(at(38), "合计")},
    {10, 11, running("6-4-", -9), child(rowPlus(28))},
    {12, 13, running("6-", -7), child(rowPlus(28))},
    {14, 14, code("6"), text("固定资产合计")},
};

// Codes 8-3-1 to 8-3-6 stand for the tables at 47 to 52. Table02 leaves these out, going from 46
// straight to 53.
constexpr LayoutLine kTable08_03[] = {
    {1, 6, running("8-3-", 0), child(rowPlus(46))},
    {7, 7, code("8-3"), text("抵债物质合计")},
};

// Row 1 is 10-1 from the table at 55, row 22 is 10-22 from the one at 76.
constexpr LayoutLine kTable10[] = {
    {1, 22, running("10-", 0), child(rowPlus(54))},
    {23, 23, code("10"), text("流动负债合计")},
};

// Rows 1 to 8 take the tables at 78 to 85. Row 9 has no code, so row 10 is 11-9; its title comes
// from 88 because 86 and 87 are the children listed under Table11-08.
constexpr LayoutLine kTable11[] = {
    {1, 8, running("11-", 0), child(rowPlus(77))},
    {9, 9, none(), cap3(0, "其中:", at(86))},
    {10, 10, code("11-9"), child(at(88))},
    {11, 11, code("11"), text("长期负债合计")},
};

// Rows 1 and 2 take the tables at 86 and 87.
constexpr LayoutLine kTable11_08[] = {
    {1, 2, running("11-8-", 0), child(rowPlus(85))},
    {3, 3, code("11-8"), text("住房基金合计")},
};

// Codes are written out one by one: the uncoded rows 5 and 7 shift the numbering, so row 6 is 12-5
// and row 8 is 12-6.
constexpr LayoutLine kTable12[] = {
    {1, 1, code("12-1"), text("实收资本")},
    {2, 2, code("12-2"), text("营运资本")},
    {3, 3, code("12-3"), text("外汇营运资本")},
    {4, 4, code("12-4"), text("资本公积")},
    {5, 5, none(), text("其中:评估增值")},
    {6, 6, code("12-5"), text("盈余公积")},
    {7, 7, none(), text("其中:公益金")},
    {8, 8, code("12-6"), text("总准备金")},
    {9, 9, code("12-7"), text("未分配利润")},
    {10, 10, code("12"), text("所有者权益(净资产)")},
};

// Each count repeats the last row of its table's last line. Change both together: FillLayout sizes
// the grid by the count and drops rows beyond it.
constexpr RowLayout kLayouts[] = {
    {"Table01", 12, kTable01},
    {"Table02", 96, kTable02},
    {"Table03", 24, kTable03},
    {"Table03-03", 4, kTable03_03},
    {"Table04", 4, kTable04},
    {"Table06", 14, kTable06},
    {"Table08-03", 7, kTable08_03},
    {"Table10", 23, kTable10},
    {"Table11", 11, kTable11},
    {"Table11-08", 3, kTable11_08},
    {"Table12", 10, kTable12},
};

} // namespace

std::span<const RowLayout> SecondChartLayouts() { return kLayouts; }

} // namespace lirvane
