/*
 * Performs one table of an export or import per call, with the position kept in the run context. A
 * call takes the job that G_StepIndex stands for, reads its column layout, writes or reads one
 * sheet, notes what failed and moves the index on. The call that handles the last table also sets
 * Finished, closes the workbook and has the collected shortfalls told in one message. Break is
 * checked on entry and again after the sheet work, and either way the call returns with the index
 * unmoved. Two further functions fill the lists from which the user chooses tables.
 */
#include "conversion/workbook/ConversionSteps.h"

#include "conversion/formulas/formula_sheet.h"
#include "conversion/formulas/row_layouts.h"
#include "conversion/shell/basMisc.h"
#include "conversion/shell/clsTable.h"
#include "conversion/workbook/ColumnLayout.h"
#include "conversion/workbook/DeclarationSheet.h"
#include "conversion/workbook/DetailSheet.h"
#include "conversion/workbook/ReportSheet.h"
#include "conversion/workbook/SheetReaders.h"
#include "conversion/workbook/SummarySheet.h"
#include "conversion/workbook/basXlsControlDeclare.h"
#include "conversion/workbook/workbook_lifecycle.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace lirvane {

namespace {

const QString kTitle = QStringLiteral("Lirvane");
// Ten units of the progress bar per job.
constexpr int kProgressPerJob = 10;
// The sheet-name part of a choice line, in bytes of the system code page.
constexpr int kChoiceNameBytes = 10;
const QString kReadChoiceCaption = QStringLiteral("Excel数据读入选择");
const QString kDeclarationKind = QStringLiteral("【清查评估申报表】");
const QString kDetailKind = QStringLiteral("【清查评估明细表】");

enum class ExportKind { Declaration, Detail, Report };

// How a table is named to the user: its sheet name and title.
QString tableLine(const TableJob &job) { return job.SheetName + u' ' + job.Title; }

// Why a layout read gave nothing to convert.
QString layoutFault(int n)
{
    // Has to be tested before the general negative case, because kLayoutTooWide is itself negative
    // (-2) and would get the wrong text.
    if (n == kLayoutTooWide)
        return QStringLiteral("表格的列超出工作表的A到Z列");
    if (n < 0)
        return QStringLiteral("读取表格的列定义时出错");
    return QStringLiteral("项目数据库无法打开或没有该表的列定义");
}

// Why a sheet reader left a table as it was.
QString readFault(SheetReadFailure why, qint16 sheet)
{
    switch (why) {
    case SheetReadFailure::None:
        return QString();
    case SheetReadFailure::NoKeyColumn:
        return QStringLiteral("表格没有关键列");
    case SheetReadFailure::TooWide:
        return QStringLiteral("表格的列超出工作表的A到Z列");
    case SheetReadFailure::WrongSheet:
        return QStringLiteral("第%1张工作表的A1单元格不是该表的代码").arg(sheet + 1);
    case SheetReadFailure::BadRowCount:
        return QStringLiteral("工作表B1单元格中的页数或末行号无法使用");
    case SheetReadFailure::TooManyRows:
        return QStringLiteral("要读的行超出工作表的末行");
    case SheetReadFailure::KeyLabelMissing:
        return QStringLiteral("工作表第2行中找不到关键列的列标");
    case SheetReadFailure::DatabaseNotOpened:
        return QStringLiteral("项目数据库无法打开");
    case SheetReadFailure::WriteFailed:
        return QStringLiteral("数据库未能写入读出的行");
    // Error, like a value outside the enum, drops out to the general text at the end. With no
    // default label, a compiler can still warn when a new enumerator is not handled.
    case SheetReadFailure::Error:
        break;
    }
    return QStringLiteral("读取工作表时出错");
}

// How a layout column is named to the user: its caption on one line.
QString columnName(const ColumnDef &c)
{
    QString name = c.Caption;
    // A caption may hold its line breaks as the "\" mark or as line feeds put in its place. Both
    // are taken out, and a caption left blank gives way to the field name.
    name.remove(u'\\').remove(QChar(10));
    return name.trimmed().isEmpty() ? c.FieldName : name.trimmed();
}

// What a sheet that was read left out: fields the data table lacks, rows
// below a detail sheet's last row, texts cut to their field's size.
QStringList readShortfalls(const TableJob &job, const ColumnLayout &layout, const SheetReadOutcome &outcome)
{
    QStringList lines;
    const QString table = tableLine(job);
    if (!outcome.missingFields.isEmpty())
        lines << table + QStringLiteral(":数据表中没有字段") + outcome.missingFields.join(QStringLiteral("、")) +
                     QStringLiteral(",这些列未能读入");
    // unreadFrom is the first row that was not read, 0 for none: 41 is told as read down to row
    // 40.
    if (outcome.unreadFrom > 0)
        lines << table + QStringLiteral(":第%1行以下的内容未读入(只读到B1所记的末行第%2行)")
                             .arg(outcome.unreadFrom)
                             .arg(outcome.unreadFrom - 1);
    if (!outcome.cutTexts.empty()) {
        QStringList columns;
        for (const CutTexts &cut : outcome.cutTexts) {
            const qsizetype c = cut.column;
            const QString name = c < qsizetype(layout.Columns.size()) ? columnName(layout.Columns[size_t(c)])
                                                                     : QString::number(c + 1);
            QString cells = cut.cells.join(QStringLiteral("、"));
            // The cell list may be shorter than the number of cuts. The total is then added, so
            // that 3 listed cells out of 12 are followed by "等12处".
            if (cut.count > cut.cells.size())
                cells += QStringLiteral("等%1处").arg(cut.count);
            columns << QStringLiteral("“%1”(%2)").arg(name, cells);
        }
        lines << table + QStringLiteral(":以下列的文字超出字段长度,读入时被截断:") +
                     columns.join(QStringLiteral("、"));
    }
    return lines;
}

// The sheet of a job that wrote nothing says so in A1: a text that is no
// table code, so that a detail import passes the sheet over and a
// declaration import does not take it for the table's.
void markSheetNotWritten(const RunContext &ctx, int sheet, const QString &fault)
{
    XlsSelectBook(ctx.G_BookHandle);
    // The note is written only when the sheet could be selected; otherwise it could land on
    // another sheet.
    if (XlsSheetNo(sheet) == 1)
        XlsPutStr(QStringLiteral("本表未能生成:") + fault, CELL(QStringLiteral("A1"), 0, 0));
}

// Cells of one column in a row after another as one range: "G47:G68".
QString cellRanges(const QStringList &cells)
{
    static const QRegularExpression kCell(QStringLiteral("^([A-Z]+)(\\d+)$"));
    QStringList ranges;
    QString column;
    int first = 0;
    int last = 0;
    // Writes out the run of cells collected so far and empties column, which marks that no run is
    // open. Called with none open, it does nothing.
    auto close = [&] {
        if (column.isEmpty())
            return;
        ranges << (first == last ? column + QString::number(first)
                                 : column + QString::number(first) + u':' + column + QString::number(last));
        column.clear();
    };
    for (const QString &cell : cells) {
        const QRegularExpressionMatch m = kCell.match(cell);
        if (!m.hasMatch()) {
            close();
            ranges << cell;
            continue;
        }
        const int row = m.captured(2).toInt();
        // Only a cell directly below its predecessor in the list joins a run, so the input order
        // matters: G47, G48, H5 give "G47:G48、H5", while G48, G47 stay two entries.
        if (m.captured(1) == column && row == last + 1) {
            last = row;
            continue;
        }
        close();
        column = m.captured(1);
        first = last = row;
    }
    close();
    return ranges.join(QStringLiteral("、"));
}

// The formula cells the sheet left out, one line per table.
QStringList leftOutLines(const FormulaSheetResult &r)
{
    QStringList lines;
    // The map sorts its keys, so this vector keeps the tables in the sequence in which they first
    // turn up.
    std::vector<QString> order;
    std::map<QString, QStringList> cells;
    for (const LeftOutFormula &f : r.leftOut) {
        const QString table = f.sheetName.isEmpty() ? f.tableCode : f.sheetName;
        if (!cells.count(table))
            order.push_back(table);
        cells[table] << f.cell;
    }
    for (const QString &table : order)
        lines << QStringLiteral("计算公式表未列出工作表“%1”中%2的公式(所引用的表格或单元格不存在)")
                     .arg(table, cellRanges(cells[table]));
    return lines;
}

// The first step of a run starts with nothing to tell.
void startShortfalls(RunContext &ctx)
{
    // Later steps must add to the lists and not clear them, as they are told only once, after the
    // last table.
    if (ctx.G_StepIndex == 0) {
        ctx.TablesNotDone.clear();
        ctx.PartsLeftOut.clear();
        ctx.TablesRead.clear();
    }
}

void exportStep(RunContext &ctx, const QString &dbFile, ExportKind kind)
{
    if (ctx.Break)
        return;
    InstallCaptionFillers();
    startShortfalls(ctx);
    const int k = ctx.G_StepIndex;
    // For details k counts the chosen tables, so the choice has to translate it into a job index;
    // the other kinds go through the jobs in turn.
    const int j = kind == ExportKind::Detail ? ctx.SaveChoice.SelectedIndex(k) : k;
    if (j < 0)
        throw std::out_of_range("no table chosen for the step");
    const TableJob &job = ctx.Jobs.at(size_t(j));
    ctx.SetProgressText(QStringLiteral("正在生成") + job.Title);
    if (kind == ExportKind::Detail)
        ctx.SetProgressValue(0);

    QString fault;
    const int s = AddJobSheet(ctx, job);
    if (s < 0) {
        fault = QStringLiteral("无法添加工作表");
    } else {
        ColumnLayout layout;
        const int n = kind == ExportKind::Report
                          ? ReadColumnLayoutReport(job.TableName, dbFile, layout, job.TableType, ctx.SaveExcelType)
                          : ReadColumnLayout(job.TableName, dbFile, layout, job.TableType, ctx.SaveExcelType);
        if (n <= 0 || layout.Columns.empty()) {
            fault = layoutFault(n);
        } else {
            const qint16 sheet = qint16(s);
            const qint16 lastColumn = qint16(layout.Columns.size() - 1);
            bool written = false;
            switch (kind) {
            case ExportKind::Declaration: {
                // Declarations take their caption tables from index 2 on, reports from index 1:
                // the first step, k = 0, uses TableAt(2) or TableAt(1). The caption is initialised
                // with this layout's last column before the sheet writer gets the table.
                clsTable &table = TableAt(k + 2);
                table.InitTableCaption(lastColumn);
                written = job.TableType > 2
                              ? WriteSummarySheet(ctx.G_BookHandle, job, layout.Columns, sheet, table, &fault)
                              : WriteDeclarationSheet(ctx.G_BookHandle, job, layout.Columns, sheet, &table, &fault);
                ctx.SetProgressValue(k * kProgressPerJob);
                break;
            }
            case ExportKind::Detail:
                written = WriteDetailSheet(ctx.G_BookHandle, job, layout, sheet, dbFile, ctx.Progress, &fault);
                break;
            case ExportKind::Report: {
                clsTable &table = TableAt(k + 1);
                table.InitTableCaption(lastColumn);
                written = WriteReportSheet(ctx.G_BookHandle, job, layout, sheet, dbFile, table, &fault);
                ctx.SetProgressValue(k * kProgressPerJob);
                break;
            }
            }
            // Cancelled while the sheet was being written: the driver puts
            // the backup back, nothing of this run is told or saved.
            if (ctx.Break)
                return;
            // The return value alone decides: text that a writer left in fault is dropped on
            // success, and a failure without text gets a general one.
            if (written)
                fault.clear();
            else if (fault.isEmpty())
                fault = QStringLiteral("工作表未能写入");
        }
        // At this point the sheet exists but holds no finished table, so it gets the note in A1.
        // When adding the sheet failed there is nothing to mark, and the fault is only listed.
        if (!fault.isEmpty())
            markSheetNotWritten(ctx, s, fault);
    }
    if (!fault.isEmpty())
        ctx.TablesNotDone << tableLine(job) + QStringLiteral("(") + fault + QStringLiteral(")");

    // The index moves on after a fault as well, so one bad table does not hold up the rest. With 3
    // tables, k = 2 makes it 3 and the closing part below runs.
    ctx.G_StepIndex = qint16(k + 1);
    const int count = kind == ExportKind::Detail ? ctx.SaveChoice.SelectedCount() : ctx.G_StepCount;
    if (ctx.G_StepIndex < count)
        return;
    // The formulas refer to cells on the table sheets, so their sheet is written after the last of
    // those. Formulas whose target does not exist are not fatal; they are listed as left out.
    if (kind == ExportKind::Declaration) {
        ctx.SetProgressText(QStringLiteral("正在设置计算公式"));
        const FormulaSheetResult r = WriteFormulaSheet(ctx.G_BookHandle, ctx.G_StepIndex);
        if (!r.written)
            ctx.PartsLeftOut << QStringLiteral("计算公式表未能添加");
        ctx.PartsLeftOut << leftOutLines(r);
        ctx.SetProgressValue(ctx.G_StepIndex * kProgressPerJob);
    }
    ctx.Finished = true;
    if (CloseExportWorkbook(ctx, true)) {
        TellRunShortfalls(ctx, false);
    } else {
        // The workbook was not saved and the old one is back: nothing of
        // this run is left to tell about.
        ctx.TablesNotDone.clear();
        ctx.PartsLeftOut.clear();
    }
}

void importStep(RunContext &ctx, const QString &dataFolder, const QString &dbFile, bool detail)
{
    if (ctx.Break)
        return;
    // Results are gathered in locals and reach the context's lists only after the second Break
    // check, so a cancelled pass or one ended by an exception adds nothing to them.
    const int k = ctx.G_StepIndex;
    QString notRead;
    QStringList leftOut;
    QString code;
    try {
        InstallCaptionFillers();
        startShortfalls(ctx);
        const int j = detail ? ctx.ReadChoice.SelectedIndex(k) : k;
        if (j < 0)
            return;
        const TableJob &job = ctx.Jobs.at(size_t(j));
        code = job.TableName;
        ctx.SetProgressText(QStringLiteral("正在读取") + job.Title);
        // A chosen detail table brings its own sheet index; declaration sheets are expected in job
        // order from kFirstJobSheet on.
        const qint16 s = detail ? ctx.ReadChoice.SheetIndex(k) : qint16(k + kFirstJobSheet);
        ColumnLayout layout;
        // The last argument leaves out the number column, which has no field to be read into.
        const int n = ReadColumnLayout(job.TableName, dbFile, layout, job.TableType, ctx.SaveExcelType, true);
        if (n <= 0 || layout.Columns.empty()) {
            notRead = layoutFault(n);
        } else {
            SheetReadOutcome outcome;
            bool read = false;
            if (detail) {
                read = ReadDetailSheet(ctx.G_BookHandle, layout, s, dataFolder, dbFile, &outcome);
            } else {
                TableAt(k + 2).InitTableCaption(qint16(layout.Columns.size() - 1));
                read = ReadDeclarationSheet(ctx.G_BookHandle, layout, s, dataFolder, dbFile, &outcome);
            }
            // A reader that fails without giving a reason is told as a general error: None would
            // yield an empty text, and the table would then pass for read.
            if (!read)
                notRead = readFault(outcome.failure == SheetReadFailure::None ? SheetReadFailure::Error
                                                                              : outcome.failure,
                                    s);
            else
                leftOut = readShortfalls(job, layout, outcome);
            ctx.SetProgressValue(k * kProgressPerJob);
        }
        if (!notRead.isEmpty())
            notRead = tableLine(job) + QStringLiteral("(") + notRead + QStringLiteral(")");
    } catch (...) {
        // The next pass tries the same job again.
        return;
    }
    // Cancelled while the sheet was being read: the driver puts the
    // database back.
    if (ctx.Break)
        return;
    // A table goes into just one of the two lists: its line for the user when it was not read, or
    // its code when it was, even if parts of it were left out.
    if (!notRead.isEmpty())
        ctx.TablesNotDone << notRead;
    else
        ctx.TablesRead << code;
    ctx.PartsLeftOut << leftOut;

    // A table that could not be read is passed over here too; it is an exception that leaves the
    // index alone, by returning earlier.
    ctx.G_StepIndex = qint16(k + 1);
    const int count = detail ? ctx.ReadChoice.SelectedCount() : ctx.G_StepCount;
    if (ctx.G_StepIndex < count)
        return;
    ctx.Finished = true;
    CloseImportWorkbook(ctx, true);
    TellRunShortfalls(ctx, true);
}

// Fills parallel lists: the same row holds the shown line, the table code and, for reading, the
// sheet number, so a job must add to all of them together.
void fillChoiceLines(const std::vector<TableJob> &jobs, ChoiceModel &choice, bool withSheets)
{
    for (QStringList &list : choice.lstData)
        list.clear();
    // ListCount caps the lines, so 5 jobs with a ListCount of 3 give 3 lines. A negative count is
    // raised to 0 before the cast, which would otherwise turn it into a huge size.
    const size_t n = std::min(jobs.size(), size_t(std::max<qint16>(choice.ListCount, 0)));
    for (size_t i = 0; i < n; ++i) {
        const TableJob &job = jobs[i];
        choice.lstData[0] << PadToByteWidth(job.SheetName, kChoiceNameBytes, 0) + job.Title;
        choice.lstData[1] << job.TableName;
        if (withSheets)
            choice.lstData[2] << QString::number(job.SheetNo);
    }
}

} // namespace

void ExportStepDeclaration(RunContext &ctx, const QString &dbFile) { exportStep(ctx, dbFile, ExportKind::Declaration); }

void ExportStepDetail(RunContext &ctx, const QString &dbFile) { exportStep(ctx, dbFile, ExportKind::Detail); }

void ExportStepReport(RunContext &ctx, const QString &dbFile) { exportStep(ctx, dbFile, ExportKind::Report); }

void ImportStepDeclaration(RunContext &ctx, const QString &dataFolder, const QString &dbFile, const QString &)
{
    importStep(ctx, dataFolder, dbFile, false);
}

void ImportStepDetail(RunContext &ctx, const QString &dataFolder, const QString &dbFile, const QString &)
{
    importStep(ctx, dataFolder, dbFile, true);
}

void FillSaveChoiceList(const std::vector<TableJob> &jobs, ChoiceModel &choice)
{
    fillChoiceLines(jobs, choice, false);
}

void FillReadChoiceList(const std::vector<TableJob> &jobs, ChoiceModel &choice, qint16 saveExcelType)
{
    // The kind goes after the dialog's own caption once, however often the
    // list is filled.
    QString caption = choice.Caption;
    for (const QString &kind : {kDeclarationKind, kDetailKind}) {
        if (caption.endsWith(kind))
            caption.chop(kind.size());
    }
    if (caption.isEmpty())
        caption = kReadChoiceCaption;
    choice.Caption = caption + (saveExcelType != 0 ? kDetailKind : kDeclarationKind);
    fillChoiceLines(jobs, choice, true);
}

void TellRunShortfalls(RunContext &ctx, bool import)
{
    QStringList parts;
    if (!ctx.TablesNotDone.isEmpty())
        parts << (import ? QStringLiteral("以下表格未能读入,原有数据保持不变:") : QStringLiteral("以下表格未能生成:")) +
                     u'\n' + ctx.TablesNotDone.join(u'\n');
    if (!ctx.PartsLeftOut.isEmpty())
        parts << (import ? QStringLiteral("以下内容未能读入:") : QStringLiteral("以下内容未能写入:")) + u'\n' +
                     ctx.PartsLeftOut.join(u'\n');
    // Both lists have been copied into parts by now. Emptying them before the message keeps a
    // second call from telling the same again.
    ctx.TablesNotDone.clear();
    ctx.PartsLeftOut.clear();
    if (!parts.isEmpty())
        ctx.tellAtEnd(parts.join(QStringLiteral("\n\n")), kTitle, win::Buttons::Ok, win::Icon::Exclamation);
}

} // namespace lirvane
