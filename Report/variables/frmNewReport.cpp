/*
 * Runs the dialog that makes a report from a template and a project file. Load puts the stored
 * folders into the path boxes, and a change in either of the first two refills the list of the
 * same index. Once both lists have a choice the produce button is enabled, and choosing a project
 * also shows its summary. Produce joins folders and file names and passes them to ProduceReport
 * with the variables, catalogue error and firm name that Load kept. Load must therefore run before
 * the dialog is shown, as Run sees to.
 */
#include "Report/variables/frmNewReport.h"

#include "Report/editor/basFiles.h"
#include "Report/editor/basProduce.h"
#include "Report/editor/basRegister.h"
#include "Report/editor/frmLocate.h"
#include "platform/dao/dao.h"
#include "platform/richedit/rich_document.h"
#include "platform/richedit/rich_text_box.h"
#include "platform/win/files.h"
#include "platform/win/prompter.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace raxo {

namespace {

const QString kInfoTitle = QStringLiteral("提示信息");
const QString kErrorTitle = QStringLiteral("错误信息");
// Twips of the summary's line: wide enough that its lines never wrap.
constexpr int kSummaryMargin = 14400;

struct FolderRow {
    QString value; // the settings value of "File Path"
    QString label;
    QString tooltip;
};
// The row number is also the index in Label1, txtPath and Locatebttn and, for the first two rows,
// in kPatterns and ListParm, so the order has to stay the same in all of them.
const std::array<FolderRow, 3> kFolders{{
    {settings::RtfPath, QStringLiteral("模板文件路径："), QStringLiteral("模板文件路径")},
    {settings::DataPath, QStringLiteral("项目数据路径："), QStringLiteral("项目数据路径")},
    {settings::ReportPath, QStringLiteral("报告文件路径："), QStringLiteral("报告文件路径")},
}};

// The pattern of each list's files.
const std::array<QString, 2> kPatterns{QStringLiteral("*.rtf"), QStringLiteral("*.mdb")};

void errorBox(QWidget *owner, const QString &text, win::Buttons buttons)
{
    win::messageBox(owner, text, kErrorTitle, buttons, win::Icon::Critical);
}

} // namespace

// A folder picker made here has the dialog as its parent and is deleted with it; one that is
// passed in stays with its owner.
frmNewReport::frmNewReport(QWidget *parent, frmLocate *locate, std::function<void(const QString &)> rtfFilePathChanged)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      locate_(locate ? locate : new frmLocate(this)),
      rtfFilePathChanged_(std::move(rtfFilePathChanged))
{
    setObjectName(QStringLiteral("frmNewReport"));
    setWindowTitle(QStringLiteral("报告生成"));
    setModal(true);
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);

    auto *pathGrid = new QGridLayout;
    for (int i = 0; i < 3; ++i) {
        Label1[i] = new QLabel(kFolders[i].label, this);
        txtPath[i] = new QLineEdit(this);
        txtPath[i]->setToolTip(kFolders[i].tooltip);
        txtPath[i]->setMinimumWidth(320);
        Label1[i]->setBuddy(txtPath[i]);
        Locatebttn[i] = new QToolButton(this);
        Locatebttn[i]->setIcon(folderIcon);
        pathGrid->addWidget(Label1[i], i, 0);
        pathGrid->addWidget(txtPath[i], i, 1);
        pathGrid->addWidget(Locatebttn[i], i, 2);
        connect(Locatebttn[i], &QToolButton::clicked, this, [this, i] { LocatebttnClick(i); });
        // textChanged is sent for typing and for setText alike, so Load and LocatebttnClick refill
        // the lists just by setting the text. No text may be set before the lists below exist,
        // since AddParm uses them unchecked.
        connect(txtPath[i], &QLineEdit::textChanged, this, [this, i] { pathChanged(i); });
    }

    const std::array<QString, 2> listLabels{QStringLiteral("模板文件"), QStringLiteral("项目文件")};
    const std::array<QString, 2> listTips{QStringLiteral("模板文件名"), QStringLiteral("项目数据名")};
    auto *lists = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        auto *column = new QVBoxLayout;
        ListParm[i] = new QListWidget(this);
        ListParm[i]->setToolTip(listTips[i]);
        auto *label = new QLabel(listLabels[i], this);
        label->setBuddy(ListParm[i]);
        column->addWidget(label);
        column->addWidget(ListParm[i]);
        lists->addLayout(column);
        // A click, also on the entry already chosen, and a choice made with
        // the keys; a mouse press that moves the choice waits for its click.
        connect(ListParm[i], &QListWidget::itemClicked, this, [this, i] { ListParmClick(i); });
        connect(ListParm[i], &QListWidget::currentRowChanged, this, [this, i](int row) {
            // Row -1 means that there is no current entry, as after the list has been cleared, and
            // is not a choice.
            if (row >= 0 && QApplication::mouseButtons() == Qt::NoButton)
                ListParmClick(i);
        });
    }
    auto *summaryColumn = new QVBoxLayout;
    rtfSummary = new richedit::RichTextBox(this);
    rtfSummary->setToolTip(QStringLiteral("项目数据信息"));
    rtfSummary->setReadOnly(true);
    rtfSummary->setMinimumWidth(300);
    auto *summaryLabel = new QLabel(QStringLiteral("项目信息"), this);
    summaryLabel->setBuddy(rtfSummary);
    summaryColumn->addWidget(summaryLabel);
    summaryColumn->addWidget(rtfSummary);
    lists->addLayout(summaryColumn, 1);

    Okbttn[0] = new QPushButton(QStringLiteral("报告生成(&O)"), this);
    Okbttn[1] = new QPushButton(QStringLiteral("返回(&C)"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Okbttn[0]);
    buttons->addWidget(Okbttn[1]);
    connect(Okbttn[0], &QPushButton::clicked, this, &frmNewReport::Produce);
    connect(Okbttn[1], &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(pathGrid);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    Okbttn[0]->setEnabled(false);
}

void frmNewReport::Load()
{
    // Setting a text runs pathChanged, so the two file lists are filled within this loop.
    for (int i = 0; i < 3; ++i)
        txtPath[i]->setText(ReadSetting(settings::FilePath, kFolders[i].value).trimmed());

    // The catalogue; without it the dialog still opens, but no report is
    // produced (it would be the template with its markers unfilled).
    variables_.clear();
    // Kept beyond this method: a value here makes Produce read the catalogue again before it
    // starts.
    catalogueError_.reset();
    QStringList leftOut;
    try {
        variables_ = ReadMasterVariables(&leftOut);
    } catch (const dao::Error &e) {
        catalogueError_ = e.description();
        errorBox(this, e.description(), win::Buttons::Ok);
    }
    if (!leftOut.isEmpty())
        errorBox(this, LeftOutRowsText(leftOut), win::Buttons::Ok);
    rtfSummary->model()->setRightMargin(kSummaryMargin);
    // Needed on a repeated Load: a path equal to the one already shown sends no textChanged, so
    // pathChanged would not disable the button.
    Okbttn[0]->setEnabled(false);
    firmName_ = FirmFullName();
    CentreOnScreen(this);
}

int frmNewReport::Run()
{
    Load();
    return win::prompter().exec(this);
}

void frmNewReport::pathChanged(int index)
{
    // The report folder has no list. It is read only when Produce builds the target path, so
    // changing it leaves the choices and the button alone.
    if (index > 1)
        return;
    AddParm(index);
    // Refilling the list has dropped its choice, so the button must wait for a new one.
    Okbttn[0]->setEnabled(false);
}

void frmNewReport::AddParm(int index)
{
    QListWidget *list = ListParm[index];
    list->clear();
    // The folder as MakePath joins it: "\" joins the folder and the pattern.
    const QString pattern = MakePath(txtPath[index]->text(), kPatterns[index]);
    // With "C:\Data" in the box the pattern is "C:\Data\*.mdb"; cutting the five characters of
    // "*.mdb" leaves "C:\Data\".
    const QString folder = pattern.left(pattern.size() - kPatterns[index].size());
    // No message here, because this runs at each keystroke and a half-typed path is usually no
    // folder.
    if (!win::folderExists(folder))
        return;
    win::FileError error;
    const QStringList files = win::listFiles(folder, kPatterns[index], &error);
    if (error) {
        errorBox(this, error.description, win::Buttons::Ok);
        return;
    }
    for (const QString &file : files) {
        // Both patterns end in a dot and three letters, so cutting four characters turns
        // "plan.mdb" into "plan"; the lower bound of 0 covers shorter names. Giving the list as
        // parent also adds the entry to it.
        auto *item = new QListWidgetItem(file.left(std::max<qsizetype>(file.size() - 4, 0)), list);
        // The full file name is kept beside the shown text, so that EntryFile need not put the
        // extension back together.
        item->setData(Qt::UserRole, file);
    }
}

QString frmNewReport::EntryFile(int index) const
{
    const QListWidgetItem *item = ListParm[index]->currentItem();
    // An entry can be current without being selected, so both are asked for; otherwise the result
    // is empty.
    return item && item->isSelected() ? item->data(Qt::UserRole).toString() : QString();
}

void frmNewReport::ListParmClick(int index)
{
    const bool chosen0 = !ListParm[0]->selectedItems().isEmpty();
    const bool chosen1 = !ListParm[1]->selectedItems().isEmpty();
    // A click in either list comes through here, so clicking an entry again also re-enables the
    // button after Produce has disabled it.
    if (chosen0 && chosen1)
        Okbttn[0]->setEnabled(true);
    // Only the project list goes on to the summary; choosing a template leaves the shown one in
    // place.
    if (index != 1 || !chosen1)
        return;

    const QString path = MakePath(txtPath[1]->text(), EntryFile(1));
    // Emptied before the read, so that a project that fails to open does not stand beside the
    // former project's summary.
    rtfSummary->model()->setText(QString());
    ProjectSummary summary;
    try {
        summary = ReadProjectSummary(path, firmName_);
    } catch (const dao::Error &e) {
        errorBox(this, e.description(), win::Buttons::OkCancel);
        return;
    }
    if (!summary.hasEnviron) {
        win::messageBox(this, QStringLiteral("所选项目数据文件不正确，请重选！"), kInfoTitle, win::Buttons::Ok,
                        win::Icon::Information);
        ListParm[1]->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!summary.text.isEmpty())
        rtfSummary->model()->setText(summary.text);
}

void frmNewReport::LocatebttnClick(int index)
{
    QString start = txtPath[index]->text().trimmed();
    if (!start.isEmpty())
        EnsureTrailingSlash(start);
    // SelPath works both ways: it gives the picker its starting folder and holds the chosen one
    // after Run returns 3. With another result the box and the setting stay as they are.
    locate_->SelPath = start;
    if (locate_->Run() != 3)
        return;
    txtPath[index]->setText(locate_->SelPath.trimmed());
    const QString folder = txtPath[index]->text();
    // The setting is written here, after a choice in the picker; a path typed into the box applies
    // to this dialog but is not stored by it.
    WriteSetting(settings::FilePath, kFolders[index].value, folder);
    if (index == 0) {
        if (rtfFilePathChanged_)
            rtfFilePathChanged_(folder);
    } else if (index == 1) {
        // The project list has just been refilled without a choice, so the old summary no longer
        // belongs to anything shown.
        rtfSummary->model()->setText(QString());
    }
}

void frmNewReport::Produce()
{
    const QListWidgetItem *templ = ListParm[0]->currentItem();
    const QListWidgetItem *project = ListParm[1]->currentItem();
    // Both names are taken from current entries below, so a list without one ends the method
    // before anything is built.
    if (!templ || !project)
        return;
    const QString templateName = templ->text().trimmed();
    const QString projectName = project->text().trimmed();

    ProductionInput input;
    input.templatePath = MakePath(txtPath[0]->text(), EntryFile(0));
    input.projectPath = MakePath(txtPath[1]->text(), EntryFile(1));
    // Project "A1" and template "B2" give "A1报告B2.rtf", so each pair has its own file name and
    // producing the same pair again leads to the same path.
    input.reportPath = MakePath(txtPath[2]->text(), projectName + QStringLiteral("报告") + templateName +
                                                        QStringLiteral(".rtf"));
    // A catalogue that could not be read at loading is read again (the
    // file may be back); failing again, the production is refused.
    if (catalogueError_) {
        try {
            variables_ = ReadMasterVariables();
            catalogueError_.reset();
        } catch (const dao::Error &e) {
            catalogueError_ = e.description();
        }
    }
    input.variables = variables_;
    input.catalogueError = catalogueError_;
    input.firmName = firmName_;

    win::WaitCursor busy;
    const ProductionResult result = ProduceReport(input);
    // Released before the message boxes below, which would otherwise appear under the wait cursor.
    busy.release();

    // A written report and a row error disable the button until a list entry is chosen or clicked
    // again. A failure leaves it enabled, so that the same pair can be tried again at once.
    switch (result.outcome) {
    case ProductionResult::Outcome::Written:
        win::messageBox(this,
                        QStringLiteral("报告文件：") + QStringLiteral("\r\n") + ShownPath(result.reportPath) +
                            QStringLiteral("\r\n") + QStringLiteral("生成完毕!"),
                        kInfoTitle, win::Buttons::Ok, win::Icon::Information);
        Okbttn[0]->setEnabled(false);
        break;
    case ProductionResult::Outcome::RowError:
        errorBox(this, result.message, win::Buttons::Ok);
        Okbttn[0]->setEnabled(false);
        break;
    case ProductionResult::Outcome::Failed:
        errorBox(this, result.message, win::Buttons::OkCancel);
        break;
    }
}

void ShowNewReport(QWidget *owner, std::function<void(const QString &)> rtfFilePathChanged)
{
    // No picker is passed, so the dialog makes its own. Both last only for this call, because Run
    // returns when the dialog closes.
    frmNewReport dialog(owner, nullptr, std::move(rtfFilePathChanged));
    dialog.Run();
}

} // namespace raxo
