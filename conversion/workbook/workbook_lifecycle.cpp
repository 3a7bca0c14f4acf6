#include "conversion/workbook/workbook_lifecycle.h"

#include "conversion/shell/basReadIni.h"
#include "conversion/workbook/basXlsControlDeclare.h"
#include "platform/win/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace lirvane {

namespace {

const QString kTitle = QStringLiteral("Lirvane");

QString libraryError()
{
    QString text;
    XlsGetErrorMessage(text, 100);
    return text;
}

// Closes the run's book when it is open; false when an export's book could
// not be written back to its file.
bool closeRunBook(RunContext &ctx)
{
    if (!ctx.BookOpen)
        return true;
    ctx.BookOpen = false;
    if (XlsSelectBook(ctx.G_BookHandle) != 1)
        return !ctx.BookForChanging;
    const bool saved = XlsCloseBook(XLS_CURRENT_BOOK) == 1;
    return saved || !ctx.BookForChanging;
}

// The run's book has just been opened: it becomes current, the steps start.
void bookOpened(RunContext &ctx, const QString &path, bool forChanging)
{
    ctx.BookOpen = true;
    ctx.BookForChanging = forChanging;
    ctx.BookPath = path;
    XlsSelectBook(ctx.G_BookHandle);
    ctx.G_StepIndex = 0;
}

// The main window's state at the end of a run, whichever way it ends.
void endRun(RunContext &ctx)
{
    if (ctx.EnableFormControls)
        ctx.EnableFormControls(true);
    ctx.Inprocess = false;
    if (ctx.StopTimer)
        ctx.StopTimer();
}

// Copies the run's backup back over its original and deletes it. A backup
// that cannot be copied back stays where it is and the user is told.
void putBackupBack(RunContext &ctx)
{
    if (!ctx.Backup.Made())
        return;
    const RunBackup b = ctx.Backup;
    if (!win::fileExists(b.Copy)) {
        ctx.Backup = RunBackup{};
        return;
    }
    if (const win::FileError e = win::copyFile(b.Copy, b.Original)) {
        ctx.tellAtEnd(QStringLiteral("备份文件") + b.Copy + QStringLiteral("无法恢复到") + b.Original + u'\r'
                          + e.description,
                      kTitle, win::Buttons::Ok, win::Icon::Exclamation);
        return;
    }
    win::deleteFile(b.Copy);
    ctx.Backup = RunBackup{};
}

// The cover's text cells, in the order they are written.
struct CoverCell {
    const char *cell;
    const char16_t *label;
    QString ProjectLine::*field; // nullptr: the firm's name
};
const CoverCell kCoverCells[] = {
    {"A6", u"项目名称:", &ProjectLine::ProjectName},
    {"A9", u"委托人:", &ProjectLine::Client},
    {"A12", u"资产占有单位:", &ProjectLine::Holder},
    {"A15", u"评估基准日:", &ProjectLine::BaseDate},
    {"A18", u"评估单位:", nullptr},
};

} // namespace

QString TemplateName(qint16 kind, qint32 chartCode)
{
    if (kind == 2)
        return chartCode == 0 ? QStringLiteral("TempB1.MST") : QStringLiteral("TempB2.MST");
    return chartCode == 1 ? QStringLiteral("TemplatA.MST") : QStringLiteral("Template.MST");
}

bool OpenExportWorkbook(RunContext &ctx, const QString &fileName, qint16 count, qint16 kind)
{
    ctx.Break = true; // cleared only once the workbook is open
    ctx.G_StepCount = count;
    const QString templatePath = ctx.Folders.Program + u'\\' + TemplateName(kind, ctx.G_ChartCode);
    if (!win::fileExists(templatePath)) {
        ctx.ask(QStringLiteral("文件") + templatePath + QStringLiteral("没有找到！"), kTitle, win::Buttons::Ok,
                win::Icon::Exclamation);
        return false;
    }
    if (!CheckFolder(ctx, ctx.Folders.Data) || !CheckFolder(ctx, ctx.Folders.Workbook))
        return false;
    const QString target = ctx.Folders.Workbook + fileName;
    if (!ConfirmReadOnlyFile(ctx, target))
        return false;
    // Never go on with an old file the template could not replace: the run
    // would append its sheets to it.
    if (const win::FileError e = win::copyFile(templatePath, target)) {
        ctx.ask(QStringLiteral("无法打开") + target + u'\r' + e.description, kTitle, win::Buttons::Ok,
                win::Icon::Information);
        return false;
    }
    try {
        if (XlsOpenBook(target, XLS_OPEN_EXISTING, ctx.G_BookHandle) != 1) {
            ctx.ask(QStringLiteral("无法打开") + target, kTitle, win::Buttons::Ok, win::Icon::Information);
            return false;
        }
        bookOpened(ctx, target, true);
        ctx.Break = false;
        return true;
    } catch (const std::exception &e) {
        closeRunBook(ctx);
        ctx.ask(QString::fromLocal8Bit(e.what()), kTitle);
        win::setWaitCursor(false);
        return false;
    }
}

bool OpenImportWorkbook(RunContext &ctx, const QString &fileName, qint16 count)
{
    ctx.G_StepCount = count;
    const QString path = ctx.Folders.Workbook + fileName;
    try {
        if (XlsReadBook(path, ctx.G_BookHandle) != 1) {
            ctx.Break = true;
            ctx.ask(QStringLiteral("无法打开") + path, kTitle, win::Buttons::Ok, win::Icon::Information);
            return false;
        }
        bookOpened(ctx, path, false);
        return true;
    } catch (const std::exception &e) {
        ctx.Break = true;
        closeRunBook(ctx);
        ctx.ask(QString::fromLocal8Bit(e.what()), kTitle);
        win::setWaitCursor(false);
        return false;
    }
}

bool CloseExportWorkbook(RunContext &ctx, bool flag)
{
    if (!flag)
        return true;
    const bool saved = closeRunBook(ctx);
    endRun(ctx);
    if (saved)
        return true;
    // The file on disk is not the run's workbook: end the run as a failure
    // and put back what the user had before it.
    ctx.Break = true;
    ctx.tellAtEnd(QStringLiteral("无法保存") + ctx.BookPath + u'\r' + libraryError(), kTitle, win::Buttons::Ok,
                  win::Icon::Exclamation);
    putBackupBack(ctx);
    return false;
}

void CloseImportWorkbook(RunContext &ctx, bool flag)
{
    if (!flag)
        return;
    closeRunBook(ctx);
    endRun(ctx);
}

void RestoreWorkbookBackup(RunContext &ctx)
{
    if (CloseExportWorkbook(ctx, true)) // a failed save has already put it back
        putBackupBack(ctx);
}

void RestoreDatabaseBackup(RunContext &ctx)
{
    CloseImportWorkbook(ctx, true);
    // No connection may stay open on the file the copy replaces: it would
    // keep writing to the replaced file, and its journal would be played
    // into the copy by the next open.
    CloseDbFile(ctx.ProjectDb);
    putBackupBack(ctx);
}

void WriteCoverSheet(RunContext &ctx)
{
    if (ctx.Break || XlsSheetNo(kCoverSheet) != 1)
        return;
    for (const CoverCell &c : kCoverCells) {
        const QString ref = CELL(QString::fromLatin1(c.cell), 0, 0);
        const QString value = c.field ? ctx.Project.*(c.field) : ReadFirmName();
        XlsPutFontName(QStringLiteral("宋体"), ref);
        XlsPutFontStyle(XLS_STYLE_BOLD, ref);
        XlsPutFontPoint(18, ref);
        XlsPutStr(QString::fromUtf16(c.label) + value, ref);
    }
    XlsPutStr(QStringLiteral("1"), CELL(QStringLiteral("B1"), 0, 0));
    XlsPutStr(QString::number(ctx.SaveExcelType), CELL(QStringLiteral("C1"), 0, 0));
}

void WriteContentsSheet(RunContext &ctx)
{
    if (ctx.Break || XlsSheetNo(kContentsSheet) != 1)
        return;
    const qsizetype n = ctx.lstAux[0].size();
    for (qsizetype i = 0; i < n; ++i)
        XlsPutStr(ctx.lstAux[1].value(i), CELL(QStringLiteral("D%1").arg(i + 3), 0, 0));
}

bool CheckFolder(RunContext &ctx, const QString &path)
{
    const QString native = win::resolvePath(path);
    if (win::folderExists(path) && QDir::setCurrent(native))
        return true;
    const win::FileError e = win::fileError(win::folderExists(path) ? win::ErrPathFileAccess : win::ErrPathNotFound);
    ctx.ask(QStringLiteral("Error Number : ") + QString::number(e.number) + QChar(13) + e.description,
            QStringLiteral("检测路径") + path, win::Buttons::Ok, win::Icon::Critical);
    return false;
}

bool ConfirmReadOnlyFile(RunContext &ctx, const QString &path)
{
    const QString native = win::resolvePath(path);
    if (!win::fileExists(path))
        return true;
    const QFile::Permissions p = QFile::permissions(native);
    if (p & QFile::WriteOwner)
        return true;
    if (ctx.ask(path + QStringLiteral("是只读文件，按Yes继续操作，按No退出"), kTitle, win::Buttons::YesNo)
        != win::Answer::Yes)
        return false;
    QFile::setPermissions(native, p | QFile::WriteOwner);
    return true;
}

int AddJobSheet(RunContext &ctx, const TableJob &job)
{
    const int s = ctx.G_StepIndex + kFirstJobSheet;
    if (XlsSelectBook(ctx.G_BookHandle) != 1 || XlsAddSheet(XLS_ONE_SHEET) != 1 || XlsSheetNo(s) != 1)
        return -1;
    if (XlsPutSheetName(job.SheetName) != 1)
        XlsPutSheetName(job.TableName);
    return s;
}

} // namespace lirvane
