#include "conversion/workbook/ReportSheet.h"

#include "conversion/shell/basDBMSTGlobal.h"
#include "conversion/shell/basMisc.h"
#include "conversion/shell/clsTable.h"
#include "conversion/workbook/DetailSheet.h"
#include "conversion/workbook/SheetReaders.h"
#include "conversion/workbook/SummarySheet.h"
#include "conversion/workbook/TableSheetFrame.h"
#include "conversion/workbook/basConvertFun.h"
#include "conversion/workbook/basXlsControlDeclare.h"
#include "platform/dao/dao.h"
#include "platform/win/numbers.h"

#include <QDateTime>

#include <cmath>
#include <limits>
#include <optional>

namespace lirvane {

namespace {

// A table with free rows is printed in pages of 29 sheet rows: title, sheet
// name and counter, captions, twenty data rows, subtotal and running total;
// the page's two footer lines fall on the first two rows of the next block.
constexpr int kPageRows = 29;
constexpr int kPageDataRows = 20;
constexpr int kTitleRow = 3;          // within a page
constexpr int kSheetNameRow = 4;
constexpr int kCounterRow = 5;
constexpr int kHolderRow = 6;
constexpr int kSubtotalRow = 28;
constexpr int kRunningTotalRow = 29;
constexpr int kFooterRow = 30;
// The print width every report sheet sets aside for a remarks column, also
// when it has none, and the print width the whole table spans.
constexpr int kRemarksShare = 400;
constexpr double kReportSpan = 3000;
// Caption row height of a caption of one line, and per line of a longer one.
constexpr double kOneLineCaptionPoints = 30;
constexpr double kCaptionLinePoints = 15;
const QString kDateFormat = QStringLiteral("yyyy-mm-dd");
const QString kTableWithSmallMargins = QStringLiteral("Table02");

// How one report sheet is laid out.
struct ReportPlan {
    bool freeRows = false; // pages of twenty rows; else the fixed rows of a summary table
    int entries = 0;       // entries of the column list
    int columns = 0;       // sheet columns: the entries and a summary table's remarks column
    int pages = 1;
    int fixedRows = 0;     // a summary table's layout rows
    int records = 0;       // records read (0 when none could be read)
    int perRecord = 0;     // values per record: the entries but the first
    QStringList values;

    int last() const { return columns - 1; }
    bool hasEntry(int col) const { return col < entries; }
    // The first row of page p.
    static int base(int p) { return kPageRows * p; }
    // The last data row of page p that the passes treat: the subtotal row
    // joins the last page's rows.
    int lastRowOf(int p) const
    {
        if (!freeRows)
            return kFrameCaptionRow + fixedRows;
        return base(p) + kPageDataRows + kFrameCaptionRow + (p == pages - 1 ? 1 : 0);
    }
    // The last sheet row anything is written on.
    qint64 lastSheetRow() const
    {
        if (!freeRows)
            return kFrameCaptionRow + fixedRows;
        return qint64(kPageRows) * (pages - 1) + kFooterRow + 1;
    }
};

// Column widths in characters: the print widths, plus the remarks share,
// spread over about 136 characters; the remarks column's own width last
// when the sheet has one.
bool reportWidths(const std::vector<ColumnDef> &cols, bool remarksColumn, std::vector<int> &widths, QString *fault)
{
    widths.clear();
    double sum = kRemarksShare;
    std::vector<double> values;
    for (const ColumnDef &c : cols) {
        const std::optional<double> v = win::parseNumber(c.Width);
        if (!v || !std::isfinite(*v)) {
            if (fault)
                *fault = QStringLiteral("列“%1”的打印宽度“%2”不是数字。").arg(c.Caption, c.Width);
            return false;
        }
        values.push_back(*v);
        sum += std::floor(*v);
    }
    if (sum <= 0 || sum > std::numeric_limits<qint16>::max()) {
        if (fault)
            *fault = QStringLiteral("各列打印宽度之和%1无法使用。").arg(sum - kRemarksShare);
        return false;
    }
    const double factor = kReportSpan / sum;
    if (remarksColumn)
        values.push_back(kRemarksShare);
    for (double v : values)
        widths.push_back(FrameWidthCharacters(v * factor / 22));
    return true;
}

QString rangeOfRow(int lastCol, int row)
{
    return CELL(ColumnLetter(0) + QString::number(row) + u':' + ColumnLetter(lastCol) + QString::number(row), 0, 0);
}

// "共 3页第 1页": each number with one leading blank.
QString pageCounter(int pages, int page)
{
    return QStringLiteral("共 %1页第 %2页").arg(pages).arg(page);
}

// The header rows of every page: page 0 from row 1 (a table with free rows
// down to its caption row, which the caption pass then formats again), every
// later page its title, sheet name, counter and holder rows.
void writeHeaders(const TableJob &job, const ReportPlan &plan, const QString &c1)
{
    const int last = plan.last();
    for (int p = 0; p < plan.pages; ++p) {
        const int base = ReportPlan::base(p);
        const int first = p == 0 ? 1 : base + kTitleRow;
        const int lastRow = p == 0 && plan.freeRows ? kFrameCaptionRow : base + kHolderRow;
        for (int col = 0; col <= last; ++col) {
            for (int row = first; row <= lastRow; ++row) {
                const int inPage = row - base;
                QString ref = FrameRef(col, row);
                if (row <= 2)
                    XlsPutRowHeight(1, ref);
                else if (inPage == kTitleRow)
                    XlsPutRowHeight(27, ref);
                if (inPage == kTitleRow) {
                    XlsPutFontPoint(18, ref);
                    XlsPutFontStyle(XLS_STYLE_BOLD, ref);
                } else {
                    XlsPutFontPoint(10, ref);
                    XlsPutFontStyle(XLS_STYLE_NORMAL, ref);
                }
                XlsPutPosVert(XLS_VPOS_CENTER, ref);
                if (inPage == kHolderRow && col == 0) {
                    XlsPutPosHorz(XLS_POS_LEFT, ref);
                } else if (inPage >= kSheetNameRow && inPage <= kHolderRow && col == last) {
                    XlsPutPosHorz(XLS_POS_RIGHT, ref);
                } else if (inPage == kTitleRow) {
                    ref = rangeOfRow(last, row);
                    XlsPutPosHorz(XLS_POS_CENTER_ACROSS, ref);
                } else {
                    XlsPutPosHorz(XLS_POS_CENTER, ref);
                }
                XlsPutFormat(QStringLiteral("@"), ref);
                if (row == 1 && col == 0)
                    XlsPutStr(job.TableName, ref);
                else if (row == 1 && col == 1)
                    XlsPutStr(QStringLiteral("1"), ref);
                else if (row == 1 && col == 2 && !c1.isEmpty())
                    XlsPutStr(c1, ref);
                else if (inPage == kHolderRow && col == 0)
                    XlsPutStr(QStringLiteral("资产占有单位(公章)"), ref);
                else if (inPage == kTitleRow && col == 0)
                    XlsPutStr(job.Title, ref);
                else if (inPage == kSheetNameRow && col == last)
                    XlsPutStr(job.SheetName, ref);
                else if (inPage == kCounterRow && col == last)
                    XlsPutStr(pageCounter(plan.pages, p + 1), ref);
                else if (inPage == kHolderRow && col == last)
                    XlsPutStr(QStringLiteral("金额单位: 人民币元"), ref);
            }
        }
    }
}

// The caption row and the bordered rows below it on every page, with the
// row codes and item names of the table's layout in columns A and B.
// The caption row is as high as its tallest caption needs: 30 points for
// captions of one line, 15 points a line for longer ones; a shorter caption
// after a longer one never lowers it, so no caption is cut off. Later pages
// take the first page's height.
void writeCaptions(const TableJob &job, const ReportPlan &plan, std::vector<ColumnDef> &cols,
                   const std::vector<int> &widths, const clsTable &table)
{
    const int last = plan.last();
    int largest = 0;
    double firstPageHeight = 0;
    for (int p = 0; p < plan.pages; ++p) {
        const int base = ReportPlan::base(p);
        const int captionRow = base + kFrameCaptionRow;
        for (int col = 0; col <= last; ++col) {
            ColumnDef *entry = plan.hasEntry(col) ? &cols[size_t(col)] : nullptr;
            XlsPutStr(ColumnLetter(col), FrameRef(col, 2));
            for (int row = captionRow; row <= plan.lastRowOf(p); ++row) {
                const QString ref = FrameRef(col, row);
                if (row == captionRow) {
                    XlsPutOverReturn(XLS_ON, ref);
                    if (entry && p == 0) {
                        const int lines =
                            SplitCaptionLines(entry->Caption, QStringLiteral("\\"), QString(QChar(10)));
                        if (lines == 1 && firstPageHeight < kOneLineCaptionPoints) {
                            firstPageHeight = kOneLineCaptionPoints;
                            XlsPutRowHeight(firstPageHeight, ref);
                        } else if (lines > 1 && lines > largest) {
                            largest = lines;
                            firstPageHeight = kCaptionLinePoints * lines;
                            XlsPutRowHeight(firstPageHeight, ref);
                        }
                    } else if (entry && firstPageHeight > 0) {
                        XlsPutRowHeight(firstPageHeight, ref);
                    }
                } else if (col <= 1) {
                    const QString prefill = table.szCaptionData(col + 1, row - kFrameCaptionRow - base);
                    if (!prefill.isEmpty())
                        XlsPutStr(prefill, ref);
                }
                XlsPutColWidth(widths[size_t(col)], ref);
                FrameBorders(ref);
                if (row == captionRow)
                    XlsPutPosHorz(XLS_POS_CENTER, ref);
                else if (entry)
                    FrameAlign(entry->Align, ref);
                else
                    XlsPutPosHorz(XLS_POS_LEFT, ref);
                const QString format = entry ? entry->Format : QStringLiteral("@");
                if (!format.isEmpty())
                    XlsPutFormat(format, ref);
                if (row == captionRow)
                    XlsPutStr(entry ? entry->Caption : QStringLiteral("备注"), ref);
                if (col == 0 && row == kFrameCaptionRow) {
                    if (job.TableName == kTableWithSmallMargins)
                        XlsSetMargin(5, 25, 10, 5);
                    else
                        XlsSetMargin(5, 25, 20, 50);
                }
            }
        }
    }
}

// The serial number of a date text (days since 30 December 1899, the time
// of day as the fraction); nothing when the text is no date.
std::optional<double> dateSerial(const QString &text)
{
    const std::optional<QDateTime> d = dao::parseDate(text.trimmed());
    if (!d)
        return std::nullopt;
    const double serial = SafeCDbl(QVariant(*d));
    const double day = std::nearbyint(serial);
    if (!(day >= std::numeric_limits<qint32>::min() && day <= std::numeric_limits<qint32>::max()) ||
        DateNumToStr(qint32(day)).isEmpty())
        return std::nullopt;
    return serial;
}

// One figure of a record by its column's format: text as text, a date as its
// serial number, anything else as the number it reads as. A date that is no
// date leaves the cell empty; a figure that is no number keeps its text.
void putFigure(const QString &value, const QString &format, const QString &ref)
{
    if (value.isEmpty())
        return;
    if (format == u'@') {
        XlsPutFit(XLS_ON, ref);
        XlsPutStr(value, ref);
    } else if (format == kDateFormat) {
        if (const std::optional<double> serial = dateSerial(value))
            XlsPutDouble(*serial, ref);
    } else {
        XlsPutFit(XLS_ON, ref);
        FramePutFigure(value, ref);
    }
}

// The subtotal and running-total rows of page p of a table with free rows.
void writeTotals(const ReportPlan &plan, const std::vector<ColumnDef> &cols, int p)
{
    const int base = ReportPlan::base(p);
    const int subtotal = base + kSubtotalRow;
    const int running = base + kRunningTotalRow;
    const bool lastPage = p == plan.pages - 1;
    auto totalled = [&](int i) { return i >= 1 && cols[size_t(i)].Totalled; };
    if (plan.pages == 1) {
        for (int row : {subtotal, running}) {
            for (int col = 0; col < plan.entries; ++col) {
                const QString ref = FrameRef(col, row);
                XlsPutPosHorz(XLS_POS_CENTER, ref);
                FrameBorders(ref);
            }
        }
        XlsPutStr(QStringLiteral("小计"), FrameRef(0, subtotal));
        XlsPutStr(QStringLiteral("合计"), FrameRef(0, running));
        for (int i = 1; i < plan.entries; ++i) {
            if (!totalled(i))
                continue;
            const QString x = ColumnLetter(i);
            XlsPutPosHorz(XLS_POS_RIGHT, FrameRef(i, subtotal));
            XlsPutFunc(QStringLiteral("=SUM(%1%2:%1%3)").arg(x).arg(subtotal - kPageDataRows).arg(subtotal - 1), 0,
                       FrameRef(i, subtotal));
            XlsPutPosHorz(XLS_POS_RIGHT, FrameRef(i, running));
            XlsPutFunc(QStringLiteral("=SUM(%1%2)").arg(x).arg(subtotal), 0, FrameRef(i, running));
        }
        return;
    }
    const QString a28 = FrameRef(0, subtotal);
    XlsPutPosHorz(XLS_POS_CENTER, a28);
    FrameBorders(a28);
    XlsPutStr(QStringLiteral("小计"), a28);
    const QString a29 = FrameRef(0, running);
    if (lastPage) {
        FrameBorders(a29);
        XlsPutPosHorz(XLS_POS_CENTER, a29);
        XlsPutStr(QStringLiteral("合计"), a29);
    } else {
        XlsPutStr(QStringLiteral("#sum###"), a29);
    }
    for (int i = 1; i < plan.entries; ++i) {
        const QString x = ColumnLetter(i);
        FrameBorders(FrameRef(i, subtotal));
        FrameBorders(FrameRef(i, running));
        if (!totalled(i))
            continue;
        XlsPutFunc(QStringLiteral("=SUM(%1%2:%1%3)").arg(x).arg(subtotal - kPageDataRows).arg(subtotal - 1), 0,
                   FrameRef(i, subtotal));
        if (p == 0)
            XlsPutFunc(QStringLiteral("=SUM(%1%2)").arg(x).arg(subtotal), 0, FrameRef(i, running));
        else
            XlsPutFunc(QStringLiteral("=SUM(%1%2,%1%3)").arg(x).arg(base).arg(subtotal), 0, FrameRef(i, running));
    }
}

// The two footer lines of page p, in column A.
void writeFooter(int p)
{
    const int row = ReportPlan::base(p) + kFooterRow;
    const QString holder = FrameRef(0, row);
    XlsPutFontName(QStringLiteral("宋体"), holder);
    XlsPutFontColor(XLS_COLOR_BLACK, holder);
    XlsPutFontULine(XLS_ULINE_NONE, holder);
    XlsPutFontPoint(10, holder);
    XlsPutFontStyle(XLS_STYLE_NORMAL, holder);
    XlsPutPosVert(XLS_VPOS_CENTER, holder);
    XlsPutPosHorz(XLS_POS_GENERAL, holder);
    XlsPutFormat(QStringLiteral("@"), holder);
    XlsPutStr(QStringLiteral("资产占有单位填表人:"), holder);
    const QString date = FrameRef(0, row + 1);
    XlsPutPosVert(XLS_VPOS_CENTER, date);
    XlsPutPosHorz(XLS_POS_GENERAL, date);
    XlsPutStr(QStringLiteral("填表日期:           年      月      日"), date);
}

// The records, row after row and page after page, each page of a table with
// free rows closed by its totals and footer lines.
void writeData(const ReportPlan &plan, const std::vector<ColumnDef> &cols)
{
    XlsPutStr(QString::number(plan.pages), FrameRef(1, 1));
    for (int p = 0; p < plan.pages; ++p) {
        const int base = ReportPlan::base(p);
        qint64 k = qint64(p) * kPageDataRows;
        for (int row = base + kFrameCaptionRow + 1; row <= plan.lastRowOf(p); ++row, ++k) {
            for (int i = 0; i < plan.entries; ++i) {
                const ColumnDef &c = cols[size_t(i)];
                const QString ref = FrameRef(i, row);
                XlsPutStr(ColumnLetter(i), FrameRef(i, 2));
                FrameBorders(ref);
                FrameAlign(c.Align, ref);
                if (!c.Format.isEmpty())
                    XlsPutFormat(c.Format, ref);
                if (k >= plan.records)
                    continue;
                if (i == 0)
                    XlsPutStr(QString::number(k + 1), ref);
                else
                    putFigure(plan.values.value(qsizetype(k * plan.perRecord + i - 1)), c.Format, ref);
            }
        }
        if (plan.freeRows) {
            writeTotals(plan, cols, p);
            writeFooter(p);
        }
    }
}

} // namespace

// Refused up front, with nothing written, when the columns pass Z, a print
// width is no number or the widths add up past 16 bits, or the pages would
// pass the sheet's last row. A date that is no date leaves its cell empty.
bool WriteReportSheet(int32_t book, const TableJob &job, ColumnLayout &layout, qint16 sheetNo, const QString &dbFile,
                      const clsTable &table, QString *fault)
{
    std::vector<ColumnDef> &cols = layout.Columns;
    ReportPlan plan;
    plan.freeRows = job.TableType <= 2;
    plan.entries = int(cols.size());
    plan.columns = plan.freeRows ? plan.entries : plan.entries + 1;
    plan.perRecord = std::max(0, plan.entries - 1);
    std::vector<int> widths;
    if (!FrameColumnsFit(plan.columns, fault) || !reportWidths(cols, !plan.freeRows, widths, fault))
        return false;

    plan.records = ReadTableData(dbFile, layout, plan.values);
    if (plan.records < 0) {
        if (fault)
            *fault = TableDataFault(plan.records, job.TableName);
        return false;
    }
    if (plan.freeRows) {
        plan.pages = plan.records <= kPageDataRows ? 1 : (plan.records + kPageDataRows - 1) / kPageDataRows;
    } else {
        plan.fixedRows = std::max<int>(0, table.TableRow());
        plan.records = std::min(plan.records, plan.fixedRows);
    }
    if (plan.lastSheetRow() > kLastSheetRow) {
        if (fault)
            *fault = QStringLiteral("表%1有%2条记录，超出工作表的行数。").arg(job.TableName).arg(plan.records);
        return false;
    }

    FrameSetUp(book, sheetNo, job.SheetName);
    XlsPageMode(XLS_PAPER_A4, XLS_DEFAULT, XLS_LANDSCAPE, XLS_DEFAULT, XLS_DEFAULT);
    writeHeaders(job, plan, SummaryReferenceText(G_ChartCode, table));
    writeCaptions(job, plan, cols, widths, table);
    writeData(plan, cols);
    return true;
}

} // namespace lirvane
