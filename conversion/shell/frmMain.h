// Lirvane's main window: the mode (File menu: export or import), the kind of
// tables (three options), the list of project databases or workbooks, and the
// action that starts a run on the selected line. The window owns the run's
// context, whose flags the whole program shares while a run goes on, and the
// progress window of each run.
#pragma once

#include "conversion/shell/ProjectLists.h"
#include "conversion/workbook/run_context.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QShortcut;
class QTimer;
class QTreeWidget;

namespace lirvane {

class frmGauge;

// Sets the enabled state of the form's buttons, menus and menu items, list
// boxes and list views; every other control (options, frames, labels) keeps
// its state, and so do the windows of their own that the form owns (the
// progress window, dialogs).
void EnableFormControls(QWidget *form, bool flag);

class frmMain : public QMainWindow, public ListWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget *parent = nullptr);
    // Unloads the window when it was not closed before.
    ~frmMain() override;

    // The run drivers, in the order export declaration, detail, report
    // tables, import declaration, detail tables.
    enum DriverIndex { kExportDeclaration, kExportDetail, kExportReport, kImportDeclaration, kImportDetail };
    using Driver = std::function<bool(RunContext &, frmGauge &, const QString &)>;
    // The drivers the action calls; the real ones unless replaced.
    std::array<Driver, 5> Drivers;

    // The run flags.
    qint16 SaveExcelType() const override { return ctx_.SaveExcelType; }
    void setSaveExcelType(qint16 kind) { ctx_.SaveExcelType = kind; }
    qint16 SelectIndex() const { return ctx_.SelectIndex; }
    void setSelectIndex(qint16 index) { ctx_.SelectIndex = index; }
    qint16 SelectFlag() const override { return ctx_.SelectFlag; }
    void setSelectFlag(qint16 flag) { ctx_.SelectFlag = flag; }
    bool Break() const { return ctx_.Break; }
    void setBreak(bool flag) { ctx_.Break = flag; }
    void setInprocess(bool flag) { ctx_.Inprocess = flag; }
    void setFinished(bool flag) { ctx_.Finished = flag; }

    // The run context the window owns (its flags are the window's).
    RunContext &Context() { return ctx_; }
    // True while the action is inside a run driver.
    bool Running() const { return running_; }

    // ListWindow.
    void ClearLines() override;
    void AddLine(const ProjectLine &line) override;
    void FocusFirstLine() override;
    void SetTitle(const QString &title) override;
    void SetAction(const QString &caption, bool enabled) override;
    void SetModeChecked(int item, bool checked) override;
    void ClearSheetItems() override;
    QWidget *Owner() const override { return const_cast<frmMain *>(this); }

    // The lines as the list holds them.
    const std::vector<ProjectLine> &Lines() const { return lines_; }

    // Event handlers.
    void FileSub_Click(int index);
    void optTable_Click(int index);
    void cmdOkCancel_Click(int index);
    void OtherSub_Click(int index);
    void HelpSub_Click(int index);
    void ListView1_DblClick();
    void lstSheetList_DblClick();
    void Timer1_Timer();

    // Controls.
    QGroupBox *Frame1 = nullptr;
    QLabel *lblTitle = nullptr;
    std::array<QRadioButton *, 3> optTable{};
    QTreeWidget *ListView1 = nullptr;
    std::array<QPushButton *, 2> cmdOkCancel{};
    std::array<QListWidget *, 3> lstAux{};
    QListWidget *lstSheetList = nullptr;
    QTimer *Timer1 = nullptr;
    QMenu *mnuFile = nullptr;
    QMenu *mnuOther = nullptr;
    QMenu *mnuHelp = nullptr;
    std::array<QAction *, 4> FileSub{};
    std::array<QAction *, 1> OtherSub{};
    std::array<QAction *, 1> HelpSub{};

protected:
    // Ignored while a run goes on (the progress window's close cancels it);
    // otherwise the window unloads.
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildMenus();
    void Form_Load();
    void Form_Unload();
    // The action of the button, of a double click on the list and of Enter
    // in it.
    void Action();
    // The index of the first checked kind option (0 when none is).
    qint16 checkedKind() const;
    // Calls driver d on the line's name with a progress window of its own.
    void runDriver(int d, const QString &name);
    // G_ChartCode from the project database of the line's name; false when
    // the database is there but did not open (the user has been told).
    bool ReadProjectChartCode(const QString &dataFolder, const QString &name);

    RunContext ctx_;
    std::vector<ProjectLine> lines_;
    bool running_ = false;
    QShortcut *escShortcut_ = nullptr; // Esc: the exit button
    bool unloaded_ = false;
    bool inTimer_ = false;
};

} // namespace lirvane
