// Raxo's main window: the document area with the template windows, the
// menus, the three toolbars and the status bar; its start-up reads the
// settings store and its shutdown writes it back.
#pragma once

#include "platform/richedit/rich_text_box.h"

#include <QMainWindow>
#include <QMap>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMdiArea;
class QMenu;
class QPrinter;
class QToolBar;

namespace raxo {

class frmChild;

// The windows that other parts of the program provide. Each is optional: an
// empty one makes its command do nothing (or its start-up step be skipped).
struct RaxoHooks {
    // The names of the reference variables (false: *error is shown).
    std::function<bool(QStringList &names, QString *error)> readVarNames;
    // The list of table titles.
    std::function<bool(QString *error)> buildTableTitleList;
    // The reference-variable catalogue; it refills the variable list through
    // frmMain::SetVarNames.
    std::function<void(QWidget *owner)> showVarSet;
    // Report production.
    std::function<void(QWidget *owner)> showNewReport;
    // The variable picker: the chosen name, or the empty text.
    std::function<QString(QWidget *owner, const QString &preselect)> pickVariable;
    // The find window (it does not block the main window).
    std::function<void()> showFind;
    // The font dialog over the active document.
    std::function<void(QWidget *owner)> showFont;
    // The last document closed (the find window closes with it).
    std::function<void()> lastDocumentClosed;
};

// The file dialogs of the File menu. Each returns the empty text (false for
// print) when the user cancels.
struct FileDialogs {
    std::function<QString(QWidget *owner, const QString &folder)> open;
    std::function<QString(QWidget *owner, const QString &folder, const QString &fileName)> saveAs;
    std::function<bool(QWidget *owner, QPrinter *printer)> print;
};
// The dialogs the user sees.
FileDialogs StandardFileDialogs();
// The filter of both file dialogs: templates are found whatever the case of
// their extension.
extern const QString kRtfFilter;

// Shows the help file. The standard viewer reports a file it cannot find or
// show in an error box.
class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    virtual void showContents(QWidget *owner, const QString &helpFile) = 0;
    virtual void showSearch(QWidget *owner, const QString &helpFile) = 0;
};
std::unique_ptr<HelpViewer> StandardHelpViewer();

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(RaxoHooks hooks = {}, QWidget *parent = nullptr);
    ~frmMain() override;

    void setFileDialogs(FileDialogs dialogs) { dialogs_ = std::move(dialogs); }
    void setHelpViewer(std::unique_ptr<HelpViewer> viewer);
    RaxoHooks &hooks() { return hooks_; }

    // The template folder the open and save dialogs start in.
    QString RtfFilePath() const { return rtfFilePath_; }
    void SetRtfFilePath(const QString &folder) { rtfFilePath_ = folder; }
    QString HelpFile() const { return helpFile_; }

    // Refills the variable list with the names given, with no name chosen.
    void SetVarNames(const QStringList &names);

    // The active document, or null.
    frmChild *ActiveChild() const;
    richedit::RichTextBox *ActiveTextBox() const;
    QList<frmChild *> Children() const;

    // Command state.
    void SetDisplay(const QString &szChildCaption, const frmChild *closing = nullptr);
    void SetModifyFlag(bool bModified);
    void ShowWriteMode();
    void SetAlignment(int alignment);

    // File commands.
    frmChild *NewDocument();
    bool OpenRtfFile(QString &path, int fromList);
    bool FileSave();
    bool FileSave(frmChild *doc);
    bool FileSaveAs();
    bool FileSaveAs(frmChild *doc);
    bool AddRecentFile(const QString &path);
    // The path of recent-file entry i (0 to 3), empty when it holds none.
    QString RecentPath(int i) const;

    // Marker commands.
    bool InsertRefVar(const QString &name);

    // The menu handlers by item index, and the toolbar buttons by key.
    void mnuFileSub_Click(int index);
    void mnuEditSub_Click(int index);
    void mnuFormatSub_Click(int index);
    void mnuAssistSub_Click(int index);
    void mnuWindowSub_Click(int index);
    void mnuHelpSub_Click(int index);
    void mnuToolbarSub_Click(int index);
    void ToolbarFun_ButtonClick(const QString &key);
    void ToolbarVar_ButtonClick(const QString &key);
    void ToolbarFont_ButtonClick(const QString &key);
    void ComboFont_Click();
    void ComboSize_Click();

    // The controls, by the names the code knows them.
    QMdiArea *mdiArea = nullptr;
    QMenu *mnuFile = nullptr, *mnuEdit = nullptr, *mnuFormat = nullptr, *mnuAssist = nullptr,
          *mnuWindow = nullptr, *mnuHelp = nullptr, *mnuToolbar = nullptr;
    std::array<QAction *, 15> mnuFileSub{};
    std::array<QAction *, 10> mnuEditSub{};
    std::array<QAction *, 9> mnuFormatSub{};
    std::array<QAction *, 3> mnuAssistSub{};
    std::array<QAction *, 4> mnuWindowSub{};
    std::array<QAction *, 4> mnuHelpSub{};
    std::array<QAction *, 4> mnuToolbarSub{};
    QToolBar *ToolbarFun = nullptr, *ToolbarVar = nullptr, *ToolbarFont = nullptr;
    QMap<QString, QAction *> Buttons; // every toolbar button by its key
    QComboBox *ComboVar = nullptr, *ComboFont = nullptr, *ComboSize = nullptr;
    std::array<QLabel *, 3> StatusPanels{}; // panels 1 to 3

    // Set while the main window closes: the documents then ask Yes/No.
    bool Exiting() const { return exiting_; }

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    friend class frmChild;
    void buildMenus();
    void buildToolbars();
    void buildStatusBar();
    void Startup();
    void Shutdown();
    void childActivated();
    void fillWindowList();
    void showError(const QString &text);
    void showRefusal(const richedit::FormatResult &r);
    void setRecentItem(int i, const QString &path);
    void updatePaste();
    bool saveTo(frmChild *doc, const QString &path, bool asNew);

    RaxoHooks hooks_;
    FileDialogs dialogs_;
    std::unique_ptr<HelpViewer> help_;
    QString rtfFilePath_;
    QString helpFile_;
    QList<QAction *> windowList_;
    QPixmap *modifiedPicture_ = nullptr;
    bool exiting_ = false;
};

// The size list of the format toolbar.
const QStringList &FontSizeTexts();
// A point size as the size list writes it: 10.5 as "10.5", 9 as "9".
QString SizeText(double points);

} // namespace raxo
