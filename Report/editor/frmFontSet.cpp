/*
 * Shows a face, style, size and underline with a live preview, and moves the choice between the
 * dialog and either a document's selection or the default-font settings. A caller fills the Sel
 * properties and SelDoFlag and then calls Run, which loads them into the controls and blocks until
 * the dialog closes. Each choice handler writes straight into those properties, so they, not the
 * controls, hold the result. The dialog is reused, so a caller must set every property anew before
 * Run. A part that came in mixed and was not chosen keeps its mixed mark and is left alone when
 * the choice is applied.
 */
#include "Report/editor/frmFontSet.h"

#include "Report/editor/basProduce.h"
#include "Report/editor/basRegister.h"
#include "Report/editor/frmPathSet.h"
#include "platform/win/prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

#include <exception>

namespace raxo {

namespace {

const QString kNoticeTitle = QStringLiteral("提示信息");
const QString kErrorTitle = QStringLiteral("错误信息");
const QString kSample = QStringLiteral("心想事成");

// The styles in list order: bold, italic.
struct Style {
    QString text;
    bool bold;
    bool italic;
};
// The row in the style list is also the index into this table, because the constructor adds the
// texts in this order. Load finds a row by its text, so the four texts must stay distinct.
const std::array<Style, 4> kStyles{{
    {QStringLiteral("常规"), false, false},
    {QStringLiteral("粗体"), true, false},
    {QStringLiteral("斜体"), false, true},
    {QStringLiteral("粗体 斜体"), true, true},
}};
// Entries must be spelled exactly as sizeText writes the number, such as "10.5" and not "10.50",
// or Load will not find the row of the current size.
const QStringList kSizes{QStringLiteral("8"),  QStringLiteral("9"),  QStringLiteral("10"), QStringLiteral("10.5"),
                         QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"),
                         QStringLiteral("18"), QStringLiteral("20"), QStringLiteral("22"), QStringLiteral("24"),
                         QStringLiteral("26"), QStringLiteral("28"), QStringLiteral("36"), QStringLiteral("48")};

// A size as the size box and the settings show it ("10.5", "9").
QString sizeText(float size) { return SafeCStr(QVariant(size)); }

// The match is on the whole text, so "8" does not hit "18". Without a match the result is -1,
// which clears the current row when passed to setCurrentRow.
int rowOf(const QListWidget *list, const QString &text)
{
    const QList<QListWidgetItem *> hits = list->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    return hits.isEmpty() ? -1 : list->row(hits.front());
}

} // namespace

frmFontSet::frmFontSet(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmFontSet"));
    setWindowTitle(QStringLiteral("字体设置"));
    setModal(true);

    const std::array<QString, 4> captions{QStringLiteral("字体:"), QStringLiteral("字体样式:"),
                                          QStringLiteral("大小:"), QStringLiteral("示列")};
    for (int i = 0; i < 4; ++i)
        lblText[i] = new QLabel(captions[i], this);

    cboFont = new QComboBox(this);
    cboFont->setToolTip(QStringLiteral("字体"));
    cboFont->setMinimumWidth(150);
    const std::array<QString, 2> tips{QStringLiteral("所选字型"), QStringLiteral("字大小")};
    for (int i = 0; i < 2; ++i) {
        txtFont[i] = new QLineEdit(this);
        txtFont[i]->setReadOnly(true);
        txtFont[i]->setFocusPolicy(Qt::NoFocus);
        txtFont[i]->setToolTip(tips[i]);
        txtFont[i]->setStyleSheet(QStringLiteral("QLineEdit { background: palette(window); }"));
        lstFont[i] = new QListWidget(this);
        lstFont[i]->setMaximumHeight(110);
    }
    for (const Style &s : kStyles)
        lstFont[0]->addItem(s.text);
    lstFont[1]->addItems(kSizes);
    lblText[0]->setBuddy(cboFont);
    lblText[1]->setBuddy(lstFont[0]);
    lblText[2]->setBuddy(lstFont[1]);

    chkUnderLine = new QCheckBox(QStringLiteral("下划线(&U)"), this);

    txtPreview = new QTextEdit(this);
    txtPreview->setReadOnly(true);
    txtPreview->setFocusPolicy(Qt::NoFocus);
    txtPreview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtPreview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtPreview->setLineWrapMode(QTextEdit::NoWrap);
    txtPreview->setStyleSheet(QStringLiteral("QTextEdit { background: palette(window); }"));
    txtPreview->setFixedHeight(90);

    cmdOk[0] = new QPushButton(QStringLiteral("确定(&O)"), this);
    cmdOk[1] = new QPushButton(QStringLiteral("取消(&C)"), this);
    cmdOk[2] = new QPushButton(QStringLiteral("默认(&D)..."), this);
    // Auto-default is off for all three, so focus on another button does not make it the default
    // one; Enter stays with "确定(&O)".
    for (QPushButton *b : cmdOk)
        b->setAutoDefault(false);
    cmdOk[0]->setDefault(true);

    auto *grid = new QGridLayout;
    grid->addWidget(lblText[0], 0, 0);
    grid->addWidget(lblText[1], 0, 1);
    grid->addWidget(lblText[2], 0, 2);
    grid->addWidget(cboFont, 1, 0);
    grid->addWidget(txtFont[0], 1, 1);
    grid->addWidget(txtFont[1], 1, 2);
    grid->addWidget(chkUnderLine, 2, 0, Qt::AlignTop);
    grid->addWidget(lstFont[0], 2, 1);
    grid->addWidget(lstFont[1], 2, 2);
    grid->addWidget(lblText[3], 3, 0, 1, 3);
    grid->addWidget(txtPreview, 4, 0, 1, 3);
    // Without "默认(&D)..." the other two stand at the right.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : cmdOk)
        buttons->addWidget(b);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(buttons);
    // The window follows the size its layout asks for, so it adapts when Load hides or shows the
    // third button.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // Each call places its second widget directly after its first, so the chain has to be built
    // from front to back.
    setTabOrder(cboFont, lstFont[0]);
    setTabOrder(lstFont[0], lstFont[1]);
    setTabOrder(lstFont[1], chkUnderLine);
    setTabOrder(chkUnderLine, cmdOk[0]);
    setTabOrder(cmdOk[0], cmdOk[1]);
    setTabOrder(cmdOk[1], cmdOk[2]);

    // The combo box and both lists also signal when code changes them, hence the loading_ test.
    // The check box below uses clicked, which setCheckState does not emit, and needs no such test.
    connect(cboFont, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!loading_)
            fontChosen(i);
    });
    connect(lstFont[0], &QListWidget::currentRowChanged, this, [this](int row) {
        if (!loading_)
            styleChosen(row);
    });
    connect(lstFont[1], &QListWidget::currentRowChanged, this, [this](int row) {
        if (!loading_)
            sizeChosen(row);
    });
    connect(chkUnderLine, &QCheckBox::clicked, this, [this] { underlineChosen(chkUnderLine->checkState()); });
    for (int i = 0; i < 3; ++i)
        connect(cmdOk[i], &QPushButton::clicked, this, [this, i] { cmdOkClick(i); });
}

// Resets the controls from the Sel properties and sets the starting state of the default button.
// Signals are muted here, so the choice handlers are called directly wherever a listed value is
// found.
void frmFontSet::Load()
{
    // Filling an empty combo box makes its first entry current. Without this flag that signal
    // would run fontChosen and replace SelFontName with the first font of the list.
    loading_ = true;
    try {
        cboFont->clear();
        // The last entry of FontNameList is left out. The lower bound of 0 matters for an empty
        // list, where the length would be -1, which mid takes as "everything".
        QStringList names = FontNameList.mid(0, std::max<qsizetype>(FontNameList.size() - 1, 0));
        names.removeAll(QString());
        names.sort(Qt::CaseInsensitive);
        cboFont->addItems(names);
        // Clears what an earlier showing left behind. If an old row stayed current, clicking that
        // same row would not signal a change and the choice would be missed.
        lstFont[0]->setCurrentRow(-1);
        lstFont[1]->setCurrentRow(-1);
        lstFont[0]->clearSelection();
        lstFont[1]->clearSelection();

        // The font: a name that is not listed leaves the box blank but is
        // previewed and handed back unchanged.
        SetComboText(cboFont, SelFontName);
        if (cboFont->currentIndex() >= 0)
            fontChosen(cboFont->currentIndex());

        // The style. A selection mixed in bold or in italic shows none, so
        // that confirming without choosing a style keeps the mix; a style
        // shown is a style chosen, applied to the whole selection.
        QString style;
        if (!SelBldIsNull && !SelItlIsNull)
            for (const Style &s : kStyles)
                if (s.bold == SelBld && s.italic == SelItl)
                    style = s.text;
        txtFont[0]->setText(style);

        // The size; 0 (mixed) shows none and previews at 10 points.
        txtFont[1]->setText(SelFontSize != 0 ? sizeText(SelFontSize) : QString());
        if (SelFontSize != 0) {
            // A size outside the list, say 13, gives row -1: the box above still shows "13", no
            // row is marked, and SelFontSize stays 13 and is handed back.
            const int row = rowOf(lstFont[1], sizeText(SelFontSize));
            lstFont[1]->setCurrentRow(row);
            if (row >= 0)
                sizeChosen(row);
        }

        // Underline: a partly underlined selection shows the third state and
        // keeps its underlines unless the box is changed.
        chkUnderLine->setTristate(SelUndrlnIsNull);
        chkUnderLine->setCheckState(SelUndrlnIsNull ? Qt::PartiallyChecked
                                                    : SelUndrln ? Qt::Checked : Qt::Unchecked);
        if (!style.isEmpty()) {
            // Bold without italic, for example, gives "粗体" and row 1; styleChosen then writes the
            // same pair of flags back and refreshes the preview.
            const int row = rowOf(lstFont[0], style);
            lstFont[0]->setCurrentRow(row);
            styleChosen(row);
        }

        const bool defaultMode = SelDoFlag == ForDefaultFont;
        cmdOk[2]->setVisible(!defaultMode);
        // Saving a default needs a complete font. The empty style covers a mix in bold or in
        // italic, and the other tests cover size, face and underline. This overrides whatever
        // enableDefault did earlier in Load.
        cmdOk[2]->setEnabled(SelFontSize != 0 && !style.isEmpty() && SelFontName != kMixedFontName
                             && !SelUndrlnIsNull);
        updatePreview();
        CentreOnScreen(this);
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    }
    // Stands after the catch so that the handlers work again even when loading failed part of the
    // way.
    loading_ = false;
}

// Closing the dialog without a button leaves SelDoFlag at the mode the caller set. That is not
// Confirmed, so the callers treat it as a cancel.
int frmFontSet::Run()
{
    Load();
    win::prompter().exec(this);
    return SelDoFlag;
}

// Draws the sample from the properties alone, so it is right even for a face or size that is not
// listed. Mixed bold, italic or underline shows as whatever the plain flag holds, which
// ReadSelectionFont sets to false.
void frmFontSet::updatePreview()
{
    QFont f(SelFontName);
    f.setPointSizeF(SelFontSize != 0 ? double(SelFontSize) : 10.0);
    f.setBold(SelBld);
    f.setItalic(SelItl);
    f.setUnderline(SelUndrln);
    txtPreview->setFont(f);
    txtPreview->setPlainText(kSample);
    // Alignment belongs to the paragraphs in the selection, so the new text is selected first,
    // centred, and then deselected to keep the highlight out of the sample.
    txtPreview->selectAll();
    txtPreview->setAlignment(Qt::AlignCenter);
    QTextCursor c = txtPreview->textCursor();
    c.clearSelection();
    txtPreview->setTextCursor(c);
}

void frmFontSet::fontChosen(int index)
{
    if (index < 0)
        return;
    SelFontName = cboFont->itemText(index).trimmed();
    updatePreview();
    enableDefault();
}

// Sets bold and italic together and clears both mixed marks, so one choice here settles both for
// the whole selection. A row of -1, meaning no current row, changes nothing.
void frmFontSet::styleChosen(int row)
{
    if (row < 0 || row >= int(kStyles.size()))
        return;
    const Style &s = kStyles[std::size_t(row)];
    txtFont[0]->setText(s.text);
    SelBld = s.bold;
    SelItl = s.italic;
    SelBldIsNull = false;
    SelItlIsNull = false;
    updatePreview();
    enableDefault();
}

void frmFontSet::sizeChosen(int row)
{
    if (row < 0 || row >= lstFont[1]->count())
        return;
    const QString text = lstFont[1]->item(row)->text();
    SelFontSize = SafeCSng(text);
    txtFont[1]->setText(text);
    updatePreview();
    enableDefault();
}

// The third state can only be left, not chosen again. From partly checked the first click gives
// checked, so the whole selection becomes underlined; after that the box has two states and the
// next click removes the underline.
void frmFontSet::underlineChosen(int state)
{
    chkUnderLine->setTristate(false);
    SelUndrln = state == Qt::Checked;
    SelUndrlnIsNull = false;
    chkUnderLine->setCheckState(SelUndrln ? Qt::Checked : Qt::Unchecked);
    updatePreview();
    enableDefault();
}

// Only switches the button on, once the last mixed part has been settled by a choice; Load is what
// switches it off for a new showing.
void frmFontSet::enableDefault()
{
    if (SelFontName != kMixedFontName && SelFontSize != 0 && !SelBldIsNull && !SelItlIsNull && !SelUndrlnIsNull)
        cmdOk[2]->setEnabled(true);
}

// SelDoFlag is set before the dialog closes because Run returns it as soon as exec ends. An
// exception is reported here and does not travel into Qt's event handling.
void frmFontSet::cmdOkClick(int index)
{
    try {
        switch (index) {
        case 0:
            SelDoFlag = Confirmed;
            accept();
            break;
        case 1:
            SelDoFlag = Cancelled;
            reject();
            break;
        case 2:
            saveAsDefault();
            break;
        }
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    }
}

// Asks first; any answer but Yes returns with the dialog still open and nothing written. After Yes
// the font is stored and the dialog also counts as confirmed, so the caller applies the same font
// to its selection.
void frmFontSet::saveAsDefault()
{
    QString question = QStringLiteral("是否将默认字体改为 ") + SelFontName + QStringLiteral(" ,\r\n")
                       + txtFont[1]->text().trimmed() + QStringLiteral(" ,") + txtFont[0]->text().trimmed();
    if (chkUnderLine->checkState() == Qt::Checked)
        question += QStringLiteral(" , 下划线 ？");
    question += QStringLiteral("\r\n\r\n这项修改会影响所有新文档 ！");
    if (win::messageBox(this, question, kNoticeTitle, win::Buttons::YesNo, win::Icon::Information) != win::Answer::Yes)
        return;
    using namespace settings;
    WriteSetting(DefaultFont, FontName, SelFontName);
    WriteSetting(DefaultFont, IsBld, FlagText(SelBld));
    WriteSetting(DefaultFont, IsItl, FlagText(SelItl));
    WriteSetting(DefaultFont, IsUndrln, FlagText(SelUndrln));
    WriteSetting(DefaultFont, FontSize, sizeText(SelFontSize));
    // Set after the writes: if one of them throws, cmdOkClick shows the error, the dialog stays
    // open and SelDoFlag keeps its value, though settings already written remain.
    SelDoFlag = Confirmed;
    accept();
}

void frmFontSet::showError(const QString &what)
{
    win::messageBox(this, what, kErrorTitle, win::Buttons::Ok, win::Icon::Critical);
}

void frmFontSet::keyPressEvent(QKeyEvent *event)
{
    // Esc is "取消(&C)"; the close box leaves SelDoFlag as the caller set it.
    if (!EscapePresses(event, cmdOk[1]))
        QDialog::keyPressEvent(event);
}

// An absent value means the selection has no common one. It becomes the property's mixed form:
// kMixedFontName, size 0, or an IsNull flag with the plain flag false.
void ReadSelectionFont(const richedit::RichDocument &doc, frmFontSet &dlg)
{
    const std::optional<QString> name = doc.selFontName();
    dlg.SelFontName = name ? *name : kMixedFontName;
    const std::optional<double> size = doc.selFontSize();
    dlg.SelFontSize = size ? float(*size) : 0.0f;
    const std::optional<bool> bold = doc.selBold();
    dlg.SelBldIsNull = !bold.has_value();
    dlg.SelBld = bold.value_or(false);
    const std::optional<bool> italic = doc.selItalic();
    dlg.SelItlIsNull = !italic.has_value();
    dlg.SelItl = italic.value_or(false);
    const std::optional<bool> underline = doc.selUnderline();
    dlg.SelUndrlnIsNull = !underline.has_value();
    dlg.SelUndrln = underline.value_or(false);
    dlg.SelDoFlag = frmFontSet::ForSelection;
}

richedit::FormatRefusal ApplySelectionFont(richedit::RichDocument &doc, const frmFontSet &dlg)
{
    richedit::FormatRefusal first = richedit::FormatRefusal::None;
    // A refusal does not stop the later formats. If the face is refused with BadValue and bold
    // then with ProtectedText, the size is still tried in between and BadValue is returned.
    const auto note = [&first](const richedit::FormatResult &r) {
        if (first == richedit::FormatRefusal::None)
            first = r.refusal;
    };
    doc.beginEditBlock();
    if (dlg.SelFontName != kMixedFontName)
        note(doc.setSelFontName(dlg.SelFontName));
    if (dlg.SelFontSize != 0)
        note(doc.setSelFontSize(double(dlg.SelFontSize)));
    if (!dlg.SelBldIsNull)
        note(doc.setSelBold(dlg.SelBld));
    if (!dlg.SelItlIsNull)
        note(doc.setSelItalic(dlg.SelItl));
    if (!dlg.SelUndrlnIsNull)
        note(doc.setSelUnderline(dlg.SelUndrln));
    doc.endEditBlock();
    return first;
}

QString FormatRefusalText(richedit::FormatRefusal refusal)
{
    switch (refusal) {
    case richedit::FormatRefusal::None:
        break;
    case richedit::FormatRefusal::ProtectedText:
        return QStringLiteral("所选内容中有受保护的文字，这些文字的格式没有改变。");
    case richedit::FormatRefusal::BadValue:
        return QStringLiteral("所选的字体或字号无效，这一项没有改变。");
    }
    return QString();
}

// A dialog made for a window is its child and is destroyed with it. Only direct children are
// searched, so a dialog belonging to a nested window is not picked up. Without an owner one
// parentless dialog is shared, and the QPointer lets it be made again if it was deleted.
frmFontSet &FontDialogFor(QWidget *owner)
{
    QWidget *window = owner ? owner->window() : nullptr;
    if (window) {
        if (auto *dlg = window->findChild<frmFontSet *>(QString(), Qt::FindDirectChildrenOnly))
            return *dlg;
        return *new frmFontSet(window);
    }
    static QPointer<frmFontSet> shared;
    if (!shared)
        shared = new frmFontSet;
    return *shared;
}

bool ShowFontDialog(QWidget *owner, richedit::RichDocument *doc)
{
    if (!doc)
        return false;
    frmFontSet &dlg = FontDialogFor(owner);
    ReadSelectionFont(*doc, dlg);
    if (dlg.Run() != frmFontSet::Confirmed)
        return false;
    const richedit::FormatRefusal refusal = ApplySelectionFont(*doc, dlg);
    if (refusal != richedit::FormatRefusal::None)
        win::messageBox(owner, FormatRefusalText(refusal), kNoticeTitle, win::Buttons::Ok, win::Icon::Information);
    return true;
}

// A default font cannot be mixed, so all three marks are cleared. The caller's font is written
// only after confirmation and otherwise stays untouched.
bool EditDefaultFont(QWidget *owner, DefaultFontInfo &font)
{
    frmFontSet &dlg = FontDialogFor(owner);
    dlg.SelFontName = font.name;
    dlg.SelFontSize = font.size;
    dlg.SelBld = font.bold;
    dlg.SelItl = font.italic;
    dlg.SelUndrln = font.underline;
    dlg.SelBldIsNull = false;
    dlg.SelItlIsNull = false;
    dlg.SelUndrlnIsNull = false;
    dlg.SelDoFlag = frmFontSet::ForDefaultFont;
    if (dlg.Run() != frmFontSet::Confirmed)
        return false;
    font.name = dlg.SelFontName;
    font.size = dlg.SelFontSize;
    font.bold = dlg.SelBld;
    font.italic = dlg.SelItl;
    font.underline = dlg.SelUndrln;
    return true;
}

void InstallFontDialog(frmPathSet &dlg)
{
    // The settings dialog's owner shares its font dialog with the Format menu.
    const QPointer<QWidget> owner = dlg.parentWidget() ? dlg.parentWidget() : static_cast<QWidget *>(&dlg);
    // The lambda keeps a guarded pointer: if the owner is destroyed before the button is used, it
    // reads as null and FontDialogFor falls back to the shared dialog.
    dlg.SetFontDialog([owner](DefaultFontInfo &font) { return EditDefaultFont(owner, font); });
}

void InstallFontDialogByDefault() { frmPathSet::SetDefaultFontDialog(&InstallFontDialog); }

} // namespace raxo
