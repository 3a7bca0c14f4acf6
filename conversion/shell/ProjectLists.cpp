#include "conversion/shell/ProjectLists.h"

#include "conversion/shell/basDBMSTGlobal.h"
#include "conversion/shell/basMisc.h"
#include "conversion/shell/basReadWrite.h"
#include "conversion/shell/clsEnviron.h"
#include "conversion/workbook/basConvertFun.h"
#include "conversion/workbook/basXlsControlDeclare.h"
#include "platform/dao/dao.h"
#include "platform/win/prompter.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <optional>
#include <unistd.h>

namespace lirvane {

namespace {

const QString kTitle = QStringLiteral("Lirvane");

// ---------------------------------------------------------------- file system

QStringList realList(const QString &folder, const QString &pattern, win::FileError *error)
{
    if (folder.isEmpty()) {
        *error = win::fileError(win::ErrPathNotFound);
        return {};
    }
    return win::listFiles(folder, pattern, error);
}

win::FileError realProbe(const QString &path)
{
    const QByteArray name = QFile::encodeName(win::resolvePath(path));
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    const int err = errno;
    // Gone since the listing, or refused to this user: the open that follows
    // fails and is handled as an open that fails.
    if (err == ENOENT || err == EACCES || err == EPERM)
        return {};
    return win::fileErrorFromErrno(err);
}

ListFileSystem &fileSystem()
{
    static ListFileSystem fs{realList, realProbe};
    return fs;
}

// ---------------------------------------------------------------- errors

// The file and device errors the user may retry, with their texts.
QString retryText(int number)
{
    switch (number) {
    case win::ErrDeviceUnavailable: return QStringLiteral("设备未准备好");
    case win::ErrDiskNotReady: return QStringLiteral("驱动器没有准备好");
    case win::ErrPathFileAccess: return QStringLiteral("路径或文件读写错误");
    case win::ErrPathNotFound: return QStringLiteral("路径不存在");
    default: return QString();
    }
}

void showOtherError(QWidget *owner, int number, const QString &description)
{
    win::messageBox(owner, QStringLiteral("Error Number : ") + QString::number(number) + QChar(13) + description,
                    kTitle, win::Buttons::Ok, win::Icon::Critical);
}

// Shows a failed file-system call; true when the user chose to retry it.
bool retryAfter(QWidget *owner, const win::FileError &e)
{
    // A folder or file this user may not read is a path access error: the
    // user can have the rights changed and retry.
    const int number = e.number == win::ErrPermissionDenied ? int(win::ErrPathFileAccess) : e.number;
    const QString text = retryText(number);
    if (text.isEmpty()) {
        showOtherError(owner, number, e.description);
        return false;
    }
    return win::messageBox(owner, text, kTitle, win::Buttons::RetryCancel, win::Icon::Exclamation)
        == win::Answer::Retry;
}

// The ordinary files of folder that match pattern (hidden ones passed
// over); nothing when the user gave up after an error.
std::optional<QStringList> listFolder(QWidget *owner, const QString &folder, const QString &pattern)
{
    for (;;) {
        win::FileError error;
        const auto &list = fileSystem().List ? fileSystem().List : realList;
        QStringList names = list(folder, pattern, &error);
        if (!error) {
            QStringList visible;
            for (const QString &n : names)
                if (!n.startsWith(QLatin1Char('.')))
                    visible << n;
            return visible;
        }
        if (!retryAfter(owner, error))
            return std::nullopt;
    }
}

// True when path may be handed to its open; false when the user gave up
// after a fault of its device or path.
bool probeFile(QWidget *owner, const QString &path)
{
    for (;;) {
        const auto &probe = fileSystem().Probe ? fileSystem().Probe : realProbe;
        const win::FileError error = probe(path);
        if (!error)
            return true;
        if (!retryAfter(owner, error))
            return false;
    }
}

// An error no routine below expected: shown, and the listing ends.
void showUnexpected(QWidget *owner, const std::exception &e)
{
    if (const auto *d = dynamic_cast<const dao::Error *>(&e))
        showOtherError(owner, d->number(), d->description());
    else if (dynamic_cast<const std::bad_alloc *>(&e))
        showOtherError(owner, 7, QStringLiteral("内存溢出"));
    else
        showOtherError(owner, 5, QString::fromLocal8Bit(e.what()));
}

// ---------------------------------------------------------------- window

class WaitCursor {
public:
    WaitCursor() { win::setWaitCursor(true); }
    ~WaitCursor() { win::setWaitCursor(false); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// The folder holds no file of the mode (menu item 0 export, 1 import).
void showNoFiles(ListWindow &w, int modeItem)
{
    w.SetTitle(QStringLiteral("目录"));
    w.SetAction(QStringLiteral("执行"), false);
    w.SetModeChecked(modeItem, false);
}

// Files were found but none listed: the title and the action button must
// not go on naming another folder or mode, nor offer an action on nothing.
void showNothingListed(ListWindow &w)
{
    w.SetTitle(QStringLiteral("目录"));
    w.SetAction(QStringLiteral("执行"), false);
}

void showListed(ListWindow &w, const ProjectLine &line, const QString &title, const QString &caption)
{
    w.AddLine(line);
    w.SetTitle(title);
    w.SetAction(caption, true);
    w.FocusFirstLine();
}

// Closes a project database however the block is left.
struct DbCloser {
    DbHandle &db;
    ~DbCloser() { CloseDbFile(db); }
};

// Closes a workbook opened read-only however the block is left.
struct BookCloser {
    int32_t handle;
    ~BookCloser() { XlsCloseBook(handle); }
};

QString cell(const char *ref) { return GetCellStr(CELL(QString::fromLatin1(ref), 0, 0)); }

// A text of the cover: the cell of column C, whose formula shows the text
// after the colon of its label cell in column A. When C holds no text (a
// workbook saved by another spreadsheet program may keep 0 or nothing as
// the formula's result), the text after the colon of the label cell.
QString coverText(const char *textCell, const char *labelCell)
{
    int32_t type = 0;
    if (XlsGetType(type, CELL(QString::fromLatin1(textCell), 0, 0)) == 1 && type == XLS_TYPE_TEXT) {
        const QString text = cell(textCell);
        if (!text.isEmpty())
            return text;
    }
    const QString label = cell(labelCell);
    qsizetype colon = label.indexOf(u':');
    if (colon < 0)
        colon = label.indexOf(u'\uFF1A');
    return colon < 0 ? QString() : label.mid(colon + 1).trimmed();
}

} // namespace

QString ListLineName(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

void ListProjects(ListWindow &window, const QString &dataFolder)
{
    const WaitCursor wait;
    QWidget *owner = window.Owner();
    window.ClearSheetItems();
    window.ClearLines();
    try {
        const std::optional<QStringList> names = listFolder(owner, dataFolder, QStringLiteral("*.MDB"));
        if (!names)
            return;
        if (names->isEmpty()) {
            showNoFiles(window, 0);
            return;
        }
        bool listed = false;
        for (const QString &name : *names) {
            if (!probeFile(owner, dataFolder + name))
                return;
            DbHandle db;
            if (!OpenDbFile(db, dataFolder, name))
                continue; // the open has shown its message
            const DbCloser closer{db};
            TableRequest request;
            const int f = MakeEnvironRequest(db, request);
            QStringList v;
            const int n = ReadTableRows(request, v);
            if (n < 1 || v.size() < f)
                continue;
            ProjectLine line;
            line.Name = ListLineName(name);
            line.ProjectName = v.at(0);
            line.Client = v.at(1);
            line.Holder = v.at(2);
            line.BaseDate = v.at(3) + QStringLiteral("年") + v.at(4) + QStringLiteral("月") + v.at(5)
                            + QStringLiteral("日");
            showListed(window, line, QStringLiteral("数据目录: ") + dataFolder, QStringLiteral("生成"));
            listed = true;
        }
        if (!listed)
            showNothingListed(window);
    } catch (const std::exception &e) {
        showUnexpected(owner, e);
    }
}

void ListProjects(ListWindow &window) { ListProjects(window, EnvironFolder(1)); }

void ListWorkbooks(ListWindow &window, const QString &workbookFolder)
{
    const WaitCursor wait;
    QWidget *owner = window.Owner();
    window.ClearSheetItems();
    window.ClearLines();
    try {
        const std::optional<QStringList> names = listFolder(owner, workbookFolder, QStringLiteral("*.XLS"));
        if (!names)
            return;
        if (names->isEmpty()) {
            showNoFiles(window, 1);
            return;
        }
        const qint16 kind = window.SaveExcelType();
        bool listed = false;
        for (const QString &name : *names) {
            const QString path = workbookFolder + name;
            if (!probeFile(owner, path))
                return;
            int32_t handle = 0;
            if (XlsReadBook(path, handle) != 1)
                continue;
            const BookCloser closer{handle};
            XlsSheetNo(3);
            const QString stamp = cell("A1");
            const QString bookKind = cell("C1");
            if ((stamp != kStampChart0 && stamp != kStampChart1) || SafeCInt(bookKind) != kind)
                continue;
            ProjectLine line;
            line.Name = ListLineName(name);
            line.ProjectName = coverText("C6", "A6");
            line.Client = coverText("C9", "A9");
            line.BaseDate = coverText("C15", "A15");
            showListed(window, line, QStringLiteral("EXCEL目录: ") + workbookFolder, QStringLiteral("读入"));
            listed = true;
        }
        if (!listed)
            showNothingListed(window);
    } catch (const std::exception &e) {
        showUnexpected(owner, e);
    }
}

void ListWorkbooks(ListWindow &window) { ListWorkbooks(window, EnvironFolder(2)); }

void ClearSheetList(ListWindow &window) { window.ClearSheetItems(); }

qint32 ReadWorkbookChartCode(const QString &folder, const QString &file)
{
    const WaitCursor wait;
    qint32 result = -1;
    try {
        const QString path = folder + file;
        if (!probeFile(nullptr, path))
            return result;
        int32_t handle = 0;
        if (XlsReadBook(path, handle) != 1)
            return result;
        const BookCloser closer{handle};
        XlsSheetNo(3);
        const QString stamp = cell("A1");
        if (stamp == kStampChart0)
            result = 0;
        else if (stamp == kStampChart1)
            result = 1;
    } catch (const std::exception &e) {
        showUnexpected(nullptr, e);
    }
    return result;
}

ListFileSystem SetListFileSystem(ListFileSystem fs)
{
    ListFileSystem old = fileSystem();
    fileSystem() = std::move(fs);
    return old;
}

} // namespace lirvane
