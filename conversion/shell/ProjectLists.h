// The main window's list: the project databases of the data folder (export
// mode) or the stamped workbooks of the workbook folder made for the chosen
// kind of tables (import mode), and the chart code read from a workbook's
// stamp before an import.
//
// The routines work on a ListWindow, the part of the main window they set;
// ListWindowState keeps it as plain data (the tests use it, and a window may
// mirror it into its widgets).
#pragma once

#include "conversion/workbook/run_context.h"
#include "platform/win/files.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

class QWidget;

namespace lirvane {

// Stamps in A1 of a workbook's cover sheet (sheet 3), by chart code.
inline const QString kStampChart0 = QStringLiteral("NUSK-WELB-1.00a");
inline const QString kStampChart1 = QStringLiteral("NUSK-WELB-1.00a_A");

// The part of the main window the list routines read and set.
class ListWindow {
public:
    virtual ~ListWindow() = default;

    // The chosen kind of tables (0 declaration, 1 detail, 2 report).
    virtual qint16 SaveExcelType() const = 0;
    // The mode: 0 none, 1 export, 2 import.
    virtual qint16 SelectFlag() const = 0;

    // The list view's lines.
    virtual void ClearLines() = 0;
    virtual void AddLine(const ProjectLine &line) = 0;
    // Gives the list the focus and selects its first line.
    virtual void FocusFirstLine() = 0;
    // The title over the list.
    virtual void SetTitle(const QString &title) = 0;
    // The action button.
    virtual void SetAction(const QString &caption, bool enabled) = 0;
    // The check mark of the File menu's mode item (0 export, 1 import).
    virtual void SetModeChecked(int item, bool checked) = 0;
    // The hidden sheet list.
    virtual void ClearSheetItems() = 0;

    // The owner of message boxes; nullptr for none.
    virtual QWidget *Owner() const { return nullptr; }
};

// A ListWindow kept as plain data.
struct ListWindowState : ListWindow {
    qint16 Kind = 0;
    qint16 Mode = 0;
    std::vector<ProjectLine> Lines;
    int SelectedLine = -1;
    bool ListFocused = false;
    QString Title = QStringLiteral("目录");
    QString ActionCaption = QStringLiteral("执行");
    bool ActionEnabled = false;
    std::array<bool, 2> ModeChecked{false, false};
    QStringList SheetList;

    qint16 SaveExcelType() const override { return Kind; }
    qint16 SelectFlag() const override { return Mode; }
    void ClearLines() override
    {
        Lines.clear();
        SelectedLine = -1;
    }
    void AddLine(const ProjectLine &line) override { Lines.push_back(line); }
    void FocusFirstLine() override
    {
        ListFocused = true;
        SelectedLine = Lines.empty() ? -1 : 0;
    }
    void SetTitle(const QString &title) override { Title = title; }
    void SetAction(const QString &caption, bool enabled) override
    {
        ActionCaption = caption;
        ActionEnabled = enabled;
    }
    void SetModeChecked(int item, bool checked) override
    {
        if (item >= 0 && item < int(ModeChecked.size()))
            ModeChecked[size_t(item)] = checked;
    }
    void ClearSheetItems() override { SheetList.clear(); }
};

// The text of a list line for a file: its name without the extension, so
// that the name + ".mdb" / ".xls" finds the very file the line was read
// from ("b.x.mdb" gives "b.x").
QString ListLineName(const QString &fileName);

// Fills the list with the project databases (*.mdb, any case) of the data
// folder: one line per database with a header row (name, project, client,
// asset holder, base date "2001年6月30日"). A database that cannot be opened
// is passed over after the open's message; one without a header row silently.
// A folder without such a file: title "目录", action "执行" disabled, the
// export mode's check mark removed. A folder that cannot be listed asks
// Retry or Cancel. Without a folder argument: folder 1 of G_Environ.
void ListProjects(ListWindow &window, const QString &dataFolder);
void ListProjects(ListWindow &window);

// Fills the list with the workbooks (*.xls, any case) of the workbook folder
// that carry a stamp in A1 of sheet 3 and the window's kind in C1: name,
// C6, C9, (empty), C15 of sheet 3. Workbooks the library cannot open, with
// another stamp or another kind are passed over silently. Without a folder
// argument: folder 2 of G_Environ.
void ListWorkbooks(ListWindow &window, const QString &workbookFolder);
void ListWorkbooks(ListWindow &window);

// Empties the hidden sheet list; nothing else.
void ClearSheetList(ListWindow &window);

// The chart code a workbook's stamp names: 0 or 1, or -1 when the workbook
// cannot be opened (no message) or carries no stamp (exact, case-sensitive,
// after trimming blanks).
qint32 ReadWorkbookChartCode(const QString &folder, const QString &file);

// The file system as the list routines see it: listing a folder's files by
// pattern, and a check that a listed file can be read (an error only for a
// fault of the device or the path; a file that is gone or refused to this
// user is no error here: its open fails and is handled as such).
struct ListFileSystem {
    std::function<QStringList(const QString &folder, const QString &pattern, win::FileError *error)> List;
    std::function<win::FileError(const QString &path)> Probe;
};
// Puts fs in force (an empty member keeps the real call); returns the one
// in force before. For tests that need a device fault.
ListFileSystem SetListFileSystem(ListFileSystem fs);

} // namespace lirvane
