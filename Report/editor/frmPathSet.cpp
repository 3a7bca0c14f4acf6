/*
 * Lets the user set the program's folders, the default font of new templates and the page size,
 * and stores them when OK is pressed. Run first fills the controls from the settings store through
 * Load, then shows the dialog. Font choices are collected in font_, the working copy that showFont
 * displays and OK stores, while folders and paper are read from their controls at OK. cmdOkClick
 * checks every folder before it writes anything, and Cancel writes nothing.
 */
#include "Report/editor/frmPathSet.h"

#include "Report/editor/basProduce.h"
#include "Report/editor/basRegister.h"
#include "Report/editor/frmLocate.h"
#include "platform/win/prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace raxo {

namespace {

// The positions carry meaning: 1 is bold, 2 italic and 3 both. The style list's handler and
// showFont rely on this order.
const std::array<QString, 4> kStyles{QStringLiteral("常规"), QStringLiteral("粗体"), QStringLiteral("斜体"),
                                     QStringLiteral("粗体 斜体")};
// The entries are written as sizeText writes a size, so a stored 10.5 can be matched to "10.5" by
// its text.
const QStringList kSizes{QStringLiteral("8"),  QStringLiteral("9"),    QStringLiteral("10"), QStringLiteral("10.5"),
                         QStringLiteral("11"), QStringLiteral("12"),   QStringLiteral("14"), QStringLiteral("16"),
                         QStringLiteral("18"), QStringLiteral("20"),   QStringLiteral("22"), QStringLiteral("24"),
                         QStringLiteral("26"), QStringLiteral("28"),   QStringLiteral("36"), QStringLiteral("48")};

// One folder line of the dialog: value is the setting's name under FilePath, and refusal is the
// message shown when the folder is empty or does not exist.
struct FolderRow {
    QString value;
    QString label;
    QString tooltip;
    QString refusal;
};
// Row i serves Label1[i], txtPath[i] and cmdLocate[i]. The template folder has to stay first,
// because cmdOkClick announces txtPath[0] as the new template path.
const std::array<FolderRow, 3> kFolders{{
    {settings::RtfPath, QStringLiteral("模板文件路径："), QStringLiteral("模板文件的路径"),
     QStringLiteral("请输入正确的模板文件路径")},
    {settings::DataPath, QStringLiteral("项目数据路径："), QStringLiteral("项目数据的路径"),
     QStringLiteral("请输入正确的项目数据路径")},
    {settings::ReportPath, QStringLiteral("报告文件路径："), QStringLiteral("报告文件的路径"),
     QStringLiteral("请输入正确的报告文件路径")},
}};

// The text of a font size as it is stored and listed ("10.5", "9").
QString sizeText(float size) { return SafeCStr(QVariant(size)); }

// What gives every new dialog its font dialog.
std::function<void(frmPathSet &)> &defaultFontDialog()
{
    // Being local, the function object is built on first use, so it can be set before any dialog
    // exists. It starts empty, which leaves new dialogs without a font dialog.
    static std::function<void(frmPathSet &)> install;
    return install;
}

} // namespace

// The page size list is filled in this order, and cmdOkClick uses the list's index to look up the
// paper here. The two numbers are the width upright and the width on its side: 210 and 297 for A4.
const std::array<Paper, 5> &PaperTable()
{
    static const std::array<Paper, 5> papers{{
        {QStringLiteral("A3 297 * 420 mm"), 297, 420},
        {QStringLiteral("A4 210 * 297 mm"), 210, 297},
        {QStringLiteral("A5 148 * 210 mm"), 148, 210},
        {QStringLiteral("B4 257 * 364 mm"), 257, 364},
        {QStringLiteral("B5 182 * 257 mm"), 182, 257},
    }};
    return papers;
}

// Takes 40 mm off the paper width and scales the rest, rounding to the nearest whole number. A4
// upright gives (210 - 40) * 56.7 = 9639; on its side, 257 * 56.7 = 14571.9 becomes 14572.
int WritingWidth(int paperWidthMm) { return int(std::lround(double(paperWidthMm - 40) * 56.7)); }

// Builds and connects the controls but reads no settings; Load does that. Without a folder picker
// from the caller, the dialog makes one with itself as parent.
frmPathSet::frmPathSet(QWidget *parent, frmLocate *locate)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      locate_(locate ? locate : new frmLocate(this))
{
    setObjectName(QStringLiteral("frmPathSet"));
    setWindowTitle(QStringLiteral("环境设定"));
    setModal(true);
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);

    // Folders.
    auto *paths = new QGroupBox(QStringLiteral("路径设置"), this);
    auto *pathGrid = new QGridLayout(paths);
    for (int i = 0; i < 3; ++i) {
        Label1[i] = new QLabel(kFolders[i].label, paths);
        txtPath[i] = new QLineEdit(paths);
        txtPath[i]->setToolTip(kFolders[i].tooltip);
        txtPath[i]->setMinimumWidth(280);
        Label1[i]->setBuddy(txtPath[i]);
        cmdLocate[i] = new QToolButton(paths);
        cmdLocate[i]->setIcon(folderIcon);
        pathGrid->addWidget(Label1[i], i, 0);
        pathGrid->addWidget(txtPath[i], i, 1);
        pathGrid->addWidget(cmdLocate[i], i, 2);
        // The row number is captured by value, since the loop variable is gone by the time the
        // button is clicked.
        connect(cmdLocate[i], &QToolButton::clicked, this, [this, i] { browse(i); });
    }

    // Default font of new templates.
    auto *fontBox = new QGroupBox(QStringLiteral("新建模版缺省字体"), this);
    auto *fontRow = new QHBoxLayout(fontBox);
    const std::array<QString, 3> fontTips{QStringLiteral("字体"), QStringLiteral("字型"), QStringLiteral("字体大小")};
    for (int i = 0; i < 3; ++i) {
        cboFontInfo[i] = new QComboBox(fontBox);
        cboFontInfo[i]->setToolTip(fontTips[i]);
        fontRow->addWidget(cboFontInfo[i], i == 0 ? 2 : 1);
    }
    chkUndrln = new QCheckBox(QStringLiteral("下划线"), fontBox);
    chkUndrln->setToolTip(QStringLiteral("是否有下划线"));
    fontRow->addWidget(chkUndrln);
    // The fourth button opens the font dialog and belongs to no folder row. It stays disabled
    // until SetFontDialog supplies a function.
    cmdLocate[3] = new QToolButton(fontBox);
    cmdLocate[3]->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    cmdLocate[3]->setEnabled(false);
    fontRow->addWidget(cmdLocate[3]);
    for (const QString &s : kStyles)
        cboFontInfo[1]->addItem(s);
    cboFontInfo[2]->addItems(kSizes);

    // Paper.
    auto *pageBox = new QGroupBox(QStringLiteral("显示页面大小"), this);
    auto *pageRow = new QHBoxLayout(pageBox);
    cboPageSize = new QComboBox(pageBox);
    cboPageSize->setToolTip(QStringLiteral("页面大小"));
    for (const Paper &p : PaperTable())
        cboPageSize->addItem(p.text);
    optOrient[0] = new QRadioButton(QStringLiteral("纵向"), pageBox);
    optOrient[0]->setToolTip(QStringLiteral("页面纵向显示"));
    optOrient[1] = new QRadioButton(QStringLiteral("横向"), pageBox);
    optOrient[1]->setToolTip(QStringLiteral("页面横向显示"));
    pageRow->addWidget(cboPageSize, 1);
    pageRow->addWidget(optOrient[0]);
    pageRow->addWidget(optOrient[1]);

    cmdOk[0] = new QPushButton(QStringLiteral("确定(&O)"), this);
    cmdOk[1] = new QPushButton(QStringLiteral("取消(&C)"), this);
    cmdOk[0]->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOk[0]);
    buttons->addWidget(cmdOk[1]);

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(paths);
    outer->addWidget(fontBox);
    outer->addWidget(pageBox);
    outer->addLayout(buttons);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // Tab order: the folders row by row, the font, the paper, the buttons.
    QList<QWidget *> order;
    for (int i = 0; i < 3; ++i)
        order << txtPath[i] << cmdLocate[i];
    order << cboFontInfo[0] << cboFontInfo[1] << cboFontInfo[2] << chkUndrln << cmdLocate[3] << cboPageSize
          << optOrient[0] << optOrient[1] << cmdOk[0] << cmdOk[1];
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Choices in the font frame change the working font at once.
    connect(cboFontInfo[0], &QComboBox::activated, this, [this](int) { font_.name = cboFontInfo[0]->currentText(); });
    // The activated signal comes only from a user's choice, so the indexes showFont sets in these
    // lists do not write back into font_.
    connect(cboFontInfo[1], &QComboBox::activated, this, [this](int index) {
        font_.bold = index == 1 || index == 3;
        font_.italic = index == 2 || index == 3;
    });
    connect(cboFontInfo[2], &QComboBox::activated, this,
            [this](int) { font_.size = SafeCSng(cboFontInfo[2]->currentText()); });
    // Unlike activated, toggled also fires when code changes the box, so showing_ keeps showFont's
    // own update out of font_.
    connect(chkUndrln, &QCheckBox::toggled, this, [this](bool on) {
        if (!showing_)
            font_.underline = on;
    });
    connect(cmdLocate[3], &QToolButton::clicked, this, &frmPathSet::chooseFont);
    connect(cmdOk[0], &QPushButton::clicked, this, &frmPathSet::cmdOkClick);
    connect(cmdOk[1], &QPushButton::clicked, this, &QDialog::reject);

    // This comes last because the installer may call SetFontDialog, which needs cmdLocate[3] to
    // exist.
    if (const auto &install = defaultFontDialog())
        install(*this);
}

// Affects only dialogs constructed afterwards, as the constructor is where the function is run.
void frmPathSet::SetDefaultFontDialog(std::function<void(frmPathSet &)> install)
{
    defaultFontDialog() = std::move(install);
}

// An empty function takes the font dialog away again and disables its button.
void frmPathSet::SetFontDialog(std::function<bool(DefaultFontInfo &)> dialog)
{
    fontDialog_ = std::move(dialog);
    cmdLocate[3]->setEnabled(bool(fontDialog_));
}

void frmPathSet::Load()
{
    using namespace settings;
    for (int i = 0; i < 3; ++i)
        txtPath[i]->setText(ReadSetting(FilePath, kFolders[i].value));

    cboFontInfo[0]->clear();
    // The last entry of FontNameList is left out, and the lower bound of 0 covers an empty list.
    // mid returns a copy, so sorting it leaves the shared list in its own order.
    QStringList names = FontNameList.mid(0, std::max<qsizetype>(FontNameList.size() - 1, 0));
    names.sort(Qt::CaseInsensitive);
    cboFontInfo[0]->addItems(names);

    font_.name = ReadSetting(DefaultFont, FontName);
    font_.bold = FlagSet(ReadSetting(DefaultFont, IsBld));
    font_.italic = FlagSet(ReadSetting(DefaultFont, IsItl));
    font_.underline = FlagSet(ReadSetting(DefaultFont, IsUndrln));
    font_.size = SafeCSng(ReadSetting(DefaultFont, FontSize));
    showFont();

    SetComboText(cboPageSize, ReadSetting(PageSize, PageInfo));
    const bool landscape = IsLandscape(ReadSetting(PageSize, PageOrient));
    // Radio buttons with the same parent exclude each other, so checking one clears the other.
    optOrient[landscape ? 1 : 0]->setChecked(true);
    sizeValue_ = SafeCInt(ReadSetting(PageSize, SizeValue));
    storedPaper_ = cboPageSize->currentIndex();

    const QRect area = screen() ? screen()->availableGeometry() : QRect();
    // The dialog may not have been shown yet, so its hinted size is used for centring. On an area
    // 1920 wide starting at 0, a dialog 500 wide is placed at x = 710.
    const QSize size = sizeHint();
    move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

// Loading on every run discards edits left in the controls by an earlier, cancelled run. The
// dialog's result is returned to the caller.
int frmPathSet::Run()
{
    Load();
    return win::prompter().exec(this);
}

void frmPathSet::showFont()
{
    showing_ = true;
    SetComboText(cboFontInfo[0], font_.name);
    // Bold and italic together are tested first; otherwise such a font would be shown as bold
    // only.
    const int style = font_.bold && font_.italic ? 3 : font_.bold ? 1 : font_.italic ? 2 : 0;
    cboFontInfo[1]->setCurrentIndex(style);
    SetComboText(cboFontInfo[2], sizeText(font_.size));
    chkUndrln->setChecked(font_.underline);
    showing_ = false;
}

void frmPathSet::browse(int index)
{
    QString start = txtPath[index]->text().trimmed();
    if (!start.isEmpty())
        EnsureTrailingSlash(start);
    locate_->SelPath = start;
    // Only the result 3 takes over the picked folder; after any other result the text stays as
    // typed.
    if (locate_->Run() == 3)
        txtPath[index]->setText(locate_->SelPath.trimmed());
}

void frmPathSet::chooseFont()
{
    if (!fontDialog_)
        return;
    // The font dialog works on a copy, so a cancelled choice leaves font_ untouched.
    DefaultFontInfo chosen = font_;
    if (fontDialog_(chosen)) {
        font_ = chosen;
        showFont();
    }
}

// All three folders are checked before the first write, so a bad third folder cannot leave the
// first two stored. The dialog then stays open with the focus in the refused field.
void frmPathSet::cmdOkClick()
{
    using namespace settings;
    for (int i = 0; i < 3; ++i) {
        const QString folder = txtPath[i]->text().trimmed();
        if (folder.isEmpty() || !DirExists(folder)) {
            win::messageBox(this, kFolders[i].refusal, QStringLiteral("提示信息"), win::Buttons::Ok,
                            win::Icon::Information);
            txtPath[i]->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    for (int i = 0; i < 3; ++i)
        WriteSetting(FilePath, kFolders[i].value, txtPath[i]->text().trimmed());
    // Sent after the folders are stored, so a receiver that reads the settings finds the new path
    // there.
    emit RtfFilePathChanged(txtPath[0]->text().trimmed());

    // The values come from font_ and not from the lists, so a stored font name or size that the
    // lists lack is kept unless the user picks another.
    WriteSetting(DefaultFont, FontName, font_.name);
    WriteSetting(DefaultFont, IsBld, FlagText(font_.bold));
    WriteSetting(DefaultFont, IsItl, FlagText(font_.italic));
    WriteSetting(DefaultFont, IsUndrln, FlagText(font_.underline));
    WriteSetting(DefaultFont, FontSize, sizeText(font_.size));

    // A stored paper that is none of the list's leaves the list without a
    // choice: then there is no width to compute, and the stored page values
    // stay as they are unless the user chose a paper.
    const int paper = cboPageSize->currentIndex();
    if (paper >= 0 && paper < int(PaperTable().size())) {
        const Paper &p = PaperTable()[std::size_t(paper)];
        const bool landscape = !optOrient[0]->isChecked();
        // The width is computed anew from the paper and its orientation: B5 on its side gives (257
        // - 40) * 56.7 = 12303.9, stored as 12304.
        sizeValue_ = WritingWidth(landscape ? p.landscapeWidth : p.portraitWidth);
        WriteSetting(PageSize, PageInfo, cboPageSize->currentText().trimmed());
        WriteSetting(PageSize, PageOrient, landscape ? QStringLiteral("1") : QStringLiteral("0"));
        WriteSetting(PageSize, SizeValue, QString::number(sizeValue_));
    }
    accept();
}

} // namespace raxo
