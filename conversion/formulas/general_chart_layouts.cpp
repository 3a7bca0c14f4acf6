// The fixed rows of the summary tables of the general chart of accounts
// (every chart code but 1), and the expense rows of "Table07-01". A number
// in a position is an index of G_Tables ("Table01" at 1).
#include "conversion/formulas/layout_notation.h"

namespace lirvane {

using namespace layout_notation;

namespace {

// No formula line names this table, and WriteFormulaSheet starts at position 2, behind it.
constexpr LayoutLine kTable01[] = {
    {1, 1, number(), text("流动资产")},
    {2, 2, number(), text("长期投资")},
    {3, 3, number(), text("固定资产")},
    {4, 4, number(), text("其中: 在建工程 ")},
    {5, 5, number(), text(8, "建 筑 物 ")},
    {6, 6, number(), text(8, "设    备 ")},
    {7, 7, number(), text("无形资产")},
    {8, 8, number(), text("其中：土地使用权")},
    {9, 9, number(), text("其他资产")},
    {10, 10, number(), text(8, "资产总计")},
    {11, 11, number(), text("流动负债")},
    {12, 12, number(), text("长期负债")},
    {13, 13, number(), text(8, "负债总计")},
    {14, 14, number(), text(8, "净 资 产")},
};

// Row numbers here are tied to the formula lines, which address these rows by number: inserting a
// row means renumbering the sheet rows in them. Rows 20 to 26 depend on each other: row 20 adds
// rows 21 and 22, row 24 adds rows 25 and 26, and row 23 is row 20 less row 24, so depreciation is
// derived from the net amount.
constexpr LayoutLine kTable02[] = {
    {1, 1, number(), text("一、流动资产合计")},
    {2, 2, number(), cap1(8, at(4))},
    {3, 5, number(), cap1(8, rowPlus(6))},
    {6, 6, number(), text(10, "减：坏帐准备")},
    {7, 7, number(), earlier(5, "净额")},
    {8, 13, number(), cap1(8, rowPlus(4))},
    {14, 17, number(), cap1(8, rowPlus(15))},
    {18, 18, number(), text("二、长期投资")},
    {19, 19, number(), text("三、固定资产")},
    {20, 20, number(), text(8, "固定资产原价(设备及建筑物类)")},
    {21, 21, number(), text(8, "其中：设备类")},
    {22, 22, number(), text(14, "建筑物类")},
    {23, 23, number(), text(8, "减：累计折旧")},
    {24, 24, number(), text(8, "固定资产净额(设备及建筑物类)")},
    {25, 25, number(), text(8, "其中：设备类")},
    {26, 26, number(), text(14, "建筑物类")},
    {27, 28, number(), cap1(8, rowPlus(17))},
    {29, 30, number(), cap1(8, rowPlus(18))},
    {31, 31, number(), text("四、无形资产合计")},
    {32, 32, number(), cap3(8, "其中：", at(49))},
    {33, 33, number(), cap3(14, "", at(50))},
    {34, 34, number(), text("五、递延资产合计")},
    {35, 36, number(), cap1(8, rowPlus(16))},
    {37, 37, number(), text("六、其他长期资产")},
    {38, 38, number(), text("七、递延税款借项")},
    {39, 39, number(), text("八、资产合计")},
    {40, 40, number(), text("九、流动负债合计")},
    {41, 54, number(), cap1(8, rowPlus(15))},
    {55, 55, number(), text("十、长期负债合计")},
    {56, 61, number(), cap1(8, rowPlus(15))},
    {62, 62, number(), text("十一、负债合计")},
    {63, 63, number(), text("十二、净资产")},
};

// Row 6 is row 4 less the typed-in row 5, and the total in row 17 takes row 6 but leaves out 4 and
// 5, which would otherwise count twice. With this table at position 3, the formula position q+r+2
// of rows 7 to 12 equals the r+5 used here: row 7 refers to position 12 in both.
constexpr LayoutLine kTable03[] = {
    {1, 1, code("3-1"), cap1(at(4))},
    {2, 2, code("3-2"), cap1(at(7))},
    {3, 3, code("3-3"), cap1(at(10))},
    {4, 4, code("3-4"), cap1(at(11))},
    {5, 5, code("3-4"), text(2, "减：坏帐准备")},
    {6, 6, code("3-4"), earlier(4, "净额")},
    {7, 12, running("3-", -2), cap1(rowPlus(5))},
    {13, 16, running("3-", -2), cap1(rowPlus(16))},
    {17, 17, code("3"), text("流动资产合计")},
};

// The table stands at position 7 with its two detail tables at 8 and 9, so r+7 here matches
// total(q+r) in the formula lines. Row 5 is row 3 less the typed-in row 4.
constexpr LayoutLine kTable03_02[] = {
    {1, 2, running("3-2-", 0), child(rowPlus(7))},
    {3, 3, none(), cap1(at(7), "合计")},
    {4, 4, none(), text("减：短期投资跌价准备")},
    {5, 5, code("3-2"), cap1(at(7), "净额")},
};

// Same pattern from position 17: rows 1 to 11 belong to positions 18 to 28, and row 14 is row 12
// less the typed-in row 13.
constexpr LayoutLine kTable03_10[] = {
    {1, 11, running("3-10-", 0), child(rowPlus(17))},
    {12, 12, none(), cap1(at(17), "合计")},
    {13, 13, none(), text("减：存货跌价准备")},
    {14, 14, code("3-10"), cap1(at(17), "净额")},
};

// Position 33, with its detail tables at 34 to 36; row 6 is row 4 less row 5.
constexpr LayoutLine kTable04[] = {
    {1, 3, running("4-", 0), child(rowPlus(33))},
    {4, 4, none(), cap1(at(33), "合计")},
    {5, 5, none(), text("减：长期投资减值准备")},
    {6, 6, code("4"), cap1(at(33), "净额")},
};

// The position offset drops by one after each subtotal row, as that row has no table of its own:
// from position 37, rows 2 to 4 take 38 to 40, rows 6 to 8 take 41 to 43, row 9 takes 44 and rows
// 11 to 14 take 45 to 48. Row 15 adds rows 1, 5, 9, 10, 13 and 14, so details already held in a
// subtotal are not added again.
constexpr LayoutLine kTable05[] = {
    {1, 1, code("5-1"), text("房屋建筑物类合计")},
    {2, 4, running("5-1-", -1), child(rowPlus(36))},
    {5, 5, code("5-2"), text("设备类合计")},
    {6, 8, running("5-2-", -5), child(rowPlus(35))},
    {9, 9, code("5-3"), child(at(44))},
    {10, 10, code("5-4"), text("在建工程合计")},
    {11, 12, running("5-4-", -10), child(rowPlus(34))},
    {13, 14, running("5-", -8), child(rowPlus(34))},
    {15, 15, code("5"), text("固定资产合计")},
};

// Position 55, followed by its fourteen detail tables at 56 to 69.
constexpr LayoutLine kTable09[] = {
    {1, 14, running("9-", 0), child(rowPlus(55))},
    {15, 15, code("9"), text("流动负债合计")},
};

// Position 70, followed by its six detail tables at 71 to 76.
constexpr LayoutLine kTable10[] = {
    {1, 6, running("10-", 0), child(rowPlus(70))},
    {7, 7, code("10"), text("长期负债合计")},
};

// Only row 8 has a formula. It adds rows 1, 2, 3, 5 and 7; rows 4 and 6 are parts of the rows
// above them and stay out of the sum.
constexpr LayoutLine kTable11[] = {
    {1, 1, code("11-1"), text("实收资本")},
    {2, 2, code("11-2"), text("上级拨入资金")},
    {3, 3, code("11-3"), text("资本公积")},
    {4, 4, none(), text(4, "其中：评估增值")},
    {5, 5, code("11-4"), text("盈余公积")},
    {6, 6, none(), text(4, "其中：公益金")},
    {7, 7, code("11-5"), text("未分配利润(未弥补亏损以\"-\"号表示)")},
    {8, 8, code("11"), text("所有者权益(净资产)")},
};

constexpr LayoutLine kTable07_01[] = {
    {1, 1, number(), text("人员工资")},
    {2, 2, number(), text("办公费")},
    {3, 3, number(), text("培训费")},
    {4, 4, number(), text("差旅费")},
    {5, 5, number(), text("印刷费")},
    {6, 6, number(), text("注册登记费")},
    {7, 7, number(), text("不记入固定资产的利息")},
    {8, 8, number(), text("其他")},
};

// The number beside each table code equals the last row of its array, and has to be changed along
// with it when rows are added or removed.
constexpr RowLayout kLayouts[] = {
    {"Table01", 14, kTable01},
    {"Table02", 63, kTable02},
    {"Table03", 17, kTable03},
    {"Table03-02", 5, kTable03_02},
    {"Table03-10", 14, kTable03_10},
    {"Table04", 6, kTable04},
    {"Table05", 15, kTable05},
    {"Table09", 15, kTable09},
    {"Table10", 7, kTable10},
    {"Table11", 8, kTable11},
    {"Table07-01", 8, kTable07_01},
};

} // namespace

// A view of constant static data, valid for the whole run.
std::span<const RowLayout> GeneralChartLayouts() { return kLayouts; }

} // namespace lirvane
