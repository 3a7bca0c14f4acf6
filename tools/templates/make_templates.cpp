// Writes Lirvane's four workbook templates into a folder:
//   Template.MST  declaration and detail tables, general chart
//   TemplatA.MST  declaration and detail tables, second chart of accounts
//   TempB1.MST    report tables, general chart
//   TempB2.MST    report tables, second chart of accounts
// Each holds five sheets; sheet 3 is the cover, with the chart's stamp in A1
// and, in C6, C9 and C15, formulas that show the project name, the client and
// the base date once the export has written A6, A9 and A15.
#include "platform/xlscrt/xlscrt.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>

using namespace xlscrt;

namespace {

constexpr int kHair = 7 << 24;

struct Template {
    const char *file;
    const char *stamp;
    const char *title;
    const char *chart;
};

bool ok(int result, const char *what)
{
    if (result != 1) {
        QString msg;
        XlsGetErrorMessage(msg, 100);
        std::fprintf(stderr, "%s: %s\n", what, msg.toLocal8Bit().constData());
    }
    return result == 1;
}

// A sheet of short lines of text in column A, with a heading.
bool textSheet(int index, const QString &name, const QString &heading, const QStringList &lines)
{
    bool good = ok(XlsSheetNo(index), "select sheet") && ok(XlsPutSheetName(name), "sheet name");
    good = good && ok(XlsPutColWidth(100, "A1"), "column width");
    XlsPutFontPoint(14, "A1");
    XlsPutFontStyle(1, "A1");
    good = good && ok(XlsPutStr(heading, "A1"), "heading");
    for (int i = 0; i < lines.size(); ++i)
        good = good && ok(XlsPutStr(lines[i], QStringLiteral("A%1").arg(i + 3)), "line");
    return good;
}

bool writeTemplate(const QString &folder, const Template &t)
{
    const QString path = folder + QLatin1Char('/') + QString::fromLatin1(t.file);
    QFile::remove(path);
    int32_t handle = 0;
    if (!ok(XlsOpenBook(path, 1, handle), "new book"))
        return false;
    bool good = ok(XlsAddSheet(4), "add sheets");
    good = good && ok(XlsPutDefFontName(QStringLiteral("宋体")), "default font");
    good = good && ok(XlsPutDefFontPoint(10), "default size");
    const QString title = QString::fromUtf8(t.title);
    const QString chart = QString::fromUtf8(t.chart);

    good = good && textSheet(0, QStringLiteral("模板说明"), QStringLiteral("关于本工作簿"),
                             {QStringLiteral("本工作簿由评估表转换程序生成，用于") + title + QStringLiteral("。"),
                              QStringLiteral("适用科目体系：") + chart + QStringLiteral("。"),
                              QStringLiteral("第四张工作表为封面，其后为目录和各评估表。"),
                              QStringLiteral("各评估表的第一、二行为程序使用的标记行，请勿修改或删除。")});
    good = good && textSheet(1, QStringLiteral("填写须知"), QStringLiteral("填写须知"),
                             {QStringLiteral("1. 只在表格的空白行内填写，不要插入或删除行、列。"),
                              QStringLiteral("2. 金额以人民币元为单位，日期按 年-月-日 填写。"),
                              QStringLiteral("3. 小计、合计行由公式计算，不必填写。"),
                              QStringLiteral("4. 不要更改工作表的名称和顺序。")});
    good = good && textSheet(2, QStringLiteral("模板信息"), QStringLiteral("模板信息"),
                             {QStringLiteral("模板标记：") + QString::fromLatin1(t.stamp),
                              QStringLiteral("模板文件：") + QString::fromLatin1(t.file)});

    // The cover.
    good = good && ok(XlsSheetNo(3), "cover") && ok(XlsPutSheetName(QStringLiteral("评估表封面")), "cover name");
    good = good && ok(XlsPutRowHeight(1, "A1"), "stamp row");
    good = good && ok(XlsPutStr(QString::fromLatin1(t.stamp), "A1"), "stamp");
    XlsPutColWidth(90, "A1");
    XlsPutColWidth(0, "C1"); // the list's copies of the particulars, out of sight
    XlsPutRowHeight(40, "A3");
    XlsPutFontPoint(24, "A3:B3");
    XlsPutFontStyle(1, "A3:B3");
    XlsPutPosVert(1, "A3:B3");
    XlsPutPosHorz(26, "A3:B3");
    good = good && ok(XlsPutStr(title, "A3:B3"), "cover title");
    for (int row : {6, 9, 12, 15, 18}) {
        const QString ref = QStringLiteral("A%1").arg(row);
        XlsPutRowHeight(30, ref);
        XlsPutFontName(QStringLiteral("宋体"), ref);
        XlsPutFontStyle(1, ref);
        XlsPutFontPoint(18, ref);
        XlsPutPosVert(1, ref);
        XlsPutLineBottom(kHair, ref);
    }
    // The particulars less their captions: "项目名称:", "委托人:", "评估基准日:".
    good = good && ok(XlsPutFunc(QStringLiteral("=MID(A6,6,100)"), 0, "C6"), "C6");
    good = good && ok(XlsPutFunc(QStringLiteral("=MID(A9,5,100)"), 0, "C9"), "C9");
    good = good && ok(XlsPutFunc(QStringLiteral("=MID(A15,7,100)"), 0, "C15"), "C15");
    XlsPutFontPoint(9, "A21");
    good = good && ok(XlsPutStr(QStringLiteral("封面各项由程序填写。"), "A21"), "cover note");
    XlsPageMode(9, -1, 1, -1, -1);
    XlsSetMargin(25, 25, 30, 25);

    // The contents sheet: its A1 is no table code.
    good = good && textSheet(4, QStringLiteral("评估表目录"), QStringLiteral("目录"),
                             {QStringLiteral("各评估表依次排在本表之后，每张表的工作表名即表号。")});

    const bool saved = ok(XlsCloseBook(-1), "save");
    return good && saved;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: nusk_make_templates <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    const Template templates[] = {
        {"Template.MST", "NUSK-WELB-1.00a", "资产清查评估申报表、明细表", "通用科目"},
        {"TemplatA.MST", "NUSK-WELB-1.00a_A", "资产清查评估申报表、明细表", "第二套科目"},
        {"TempB1.MST", "NUSK-WELB-1.00a", "资产清查评估上报表", "通用科目"},
        {"TempB2.MST", "NUSK-WELB-1.00a_A", "资产清查评估上报表", "第二套科目"},
    };
    bool all = true;
    for (const auto &t : templates)
        all = writeTemplate(folder, t) && all;
    return all ? 0 : 1;
}
