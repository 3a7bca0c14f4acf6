#include "Report/editor/frmFind.h"

#include "Report/editor/basProduce.h"
#include "Report/editor/basRegister.h"
#include "platform/richedit/rich_text_box.h"
#include "platform/win/prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <exception>

namespace raxo {

namespace {

const QString kDoneNotice = QStringLiteral("以完成对字符串的搜索！");
const QString kNoticeTitle = QStringLiteral("提示信息");
const QString kErrorTitle = QStringLiteral("错误信息");

// The entries of a history box, trimmed, up to the first blank one.
QStringList entriesOf(const QComboBox *box)
{
    QStringList entries;
    for (int i = 0; i < box->count(); ++i) {
        const QString e = box->itemText(i).trimmed();
        if (e.isEmpty())
            break;
        entries << e;
    }
    return entries;
}

// Reads values "0", "1", ... of a history group up to the first missing one.
QStringList readHistory(const QString &group)
{
    QStringList list;
    for (int i = 0; i < kHistoryLength; ++i) {
        const QString stored = ReadSetting(group, QString::number(i));
        if (IsMissing(stored))
            break;
        list << stored;
    }
    return list;
}

void writeHistory(const QString &group, const QComboBox *box)
{
    const QStringList entries = entriesOf(box);
    for (int i = 0; i < entries.size() && i < kHistoryLength; ++i)
        WriteSetting(group, QString::number(i), entries[i]);
}

} // namespace

QStringList PushedHistory(const QStringList &history, const QString &text)
{
    const QString t = text.trimmed();
    QStringList result{t};
    for (const QString &entry : history) {
        const QString e = entry.trimmed();
        if (e.isEmpty())
            break;
        if (e != t)
            result << e;
    }
    while (result.size() > kHistoryLength)
        result.removeLast();
    return result;
}

frmFind::frmFind(FindHost &host, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      host_(host)
{
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("查找与替换窗体"));
    setModal(false);

    Label1[0] = new QLabel(QStringLiteral("查找内容:"), this);
    Label1[1] = new QLabel(QStringLiteral("替换为:"), this);
    cboFind = new QComboBox(this);
    cboReplace = new QComboBox(this);
    for (QComboBox *box : {cboFind, cboReplace}) {
        box->setEditable(true);
        // No completion from the history as the user types: an inline
        // completion would take the Enter that is meant for "下一个(&N)"
        // while the text shown is selected.
        box->setCompleter(nullptr);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumWidth(190);
    }
    Label1[0]->setBuddy(cboFind);
    Label1[1]->setBuddy(cboReplace);
    Check1 = new QCheckBox(QStringLiteral("区分大小写"), this);
    Check2 = new QCheckBox(QStringLiteral("全字匹配"), this);
    Againbttn = new QPushButton(QStringLiteral("下一个(&N)"), this);
    Cancelbttn = new QPushButton(QStringLiteral("取消(&C)"), this);
    Replacebttn = new QPushButton(QStringLiteral("替换..."), this);
    Allbttn = new QPushButton(QStringLiteral("全替换(&A)"), this);
    for (QPushButton *b : {Againbttn, Cancelbttn, Replacebttn, Allbttn})
        b->setAutoDefault(false);
    Againbttn->setDefault(true);

    // Labels and boxes at the left, the buttons in one column at the right;
    // the replace row sits in row 1 and the check boxes move below it when
    // it opens.
    grid_ = new QGridLayout(this);
    grid_->addWidget(Label1[0], 0, 0);
    grid_->addWidget(cboFind, 0, 1);
    grid_->addWidget(Label1[1], 1, 0);
    grid_->addWidget(cboReplace, 1, 1);
    grid_->addWidget(Check1, 1, 1);
    grid_->addWidget(Check2, 2, 1);
    grid_->addWidget(Againbttn, 0, 2);
    grid_->addWidget(Cancelbttn, 1, 2);
    grid_->addWidget(Replacebttn, 2, 2);
    grid_->addWidget(Allbttn, 3, 2);
    grid_->setSizeConstraint(QLayout::SetFixedSize);
    Label1[1]->hide();
    cboReplace->hide();
    Allbttn->hide();

    setTabOrder(cboFind, cboReplace);
    setTabOrder(cboReplace, Check1);
    setTabOrder(Check1, Check2);
    setTabOrder(Check2, Againbttn);
    setTabOrder(Againbttn, Cancelbttn);
    setTabOrder(Cancelbttn, Replacebttn);
    setTabOrder(Replacebttn, Allbttn);

    // Typing in or choosing from a box marks its text as not yet recorded.
    const auto findTouched = [this] {
        findChanged_ = true;
        applyEnabling();
    };
    const auto replaceTouched = [this] {
        replaceChanged_ = true;
        applyEnabling();
    };
    connect(cboFind, &QComboBox::editTextChanged, this, findTouched);
    connect(cboFind, &QComboBox::activated, this, findTouched);
    connect(cboReplace, &QComboBox::editTextChanged, this, replaceTouched);
    connect(cboReplace, &QComboBox::activated, this, replaceTouched);

    // The window stays on top of the main window, whose shortcuts keep
    // working while it is active; an access key of this window's buttons
    // that is also one of the main window's menus ("全替换(&A)" and
    // "辅助(&A)") belongs to the button.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    installEventFilter(this);

    connect(Againbttn, &QPushButton::clicked, this, &frmFind::findNext);
    connect(Cancelbttn, &QPushButton::clicked, this, &QDialog::close);
    connect(Replacebttn, &QPushButton::clicked, this, &frmFind::replaceClick);
    connect(Allbttn, &QPushButton::clicked, this, &frmFind::replaceAll);
}

int frmFind::SearchOptions() const
{
    return (Check1->isChecked() ? richedit::FindMatchCase : 0) | (Check2->isChecked() ? richedit::FindWholeWord : 0);
}

void frmFind::ShowFind()
{
    if (!isVisible()) {
        try {
            load();
        } catch (const std::exception &e) {
            showError(QString::fromUtf8(e.what()));
            return;
        }
        if (!host_.ActiveTextBox())
            return;
        show();
    }
    // Every opening, the first one too, takes the keyboard: what the user
    // types next goes into the find text, never into the template, and
    // replaces the text shown there.
    raise();
    activateWindow();
    cboFind->setFocus(Qt::ShortcutFocusReason);
    cboFind->lineEdit()->selectAll();
}

void frmFind::LastDocumentClosed()
{
    if (isVisible())
        close();
}

void frmFind::load()
{
    // Back to the find-only layout, with nothing recorded yet.
    replaceLayout_ = false;
    findChanged_ = false;
    replaceChanged_ = false;
    Replacebttn->setText(QStringLiteral("替换..."));
    Label1[1]->hide();
    cboReplace->hide();
    Allbttn->hide();
    grid_->addWidget(Check1, 1, 1);
    grid_->addWidget(Check2, 2, 1);
    grid_->activate();
    Againbttn->setEnabled(false);
    Allbttn->setEnabled(false);

    richedit::RichTextBox *box = host_.ActiveTextBox();
    if (!box)
        return;
    loaded_ = true;
    // The design position: 1320 and 1290 twips from the screen's corner.
    const QRect area = screen() ? screen()->availableGeometry() : QRect();
    move(area.x() + 1320 / 15, area.y() + 1290 / 15);

    {
        const QSignalBlocker block(cboFind);
        cboFind->clear();
        cboFind->addItems(readHistory(settings::FindList));
        cboFind->setCurrentIndex(-1);
        cboFind->setEditText(QString());
    }
    const QString selection = box->model()->selText().trimmed();
    if (!selection.isEmpty()) {
        cboFind->setEditText(selection);
        findChanged_ = true;
    } else if (cboFind->count() > 0 && !cboFind->itemText(0).trimmed().isEmpty()) {
        cboFind->setCurrentIndex(0);
        findChanged_ = true;
    }

    {
        const QSignalBlocker block(cboReplace);
        cboReplace->clear();
        cboReplace->addItems(readHistory(settings::ReplaceList));
        cboReplace->setCurrentIndex(-1);
        cboReplace->setEditText(QString());
    }
    if (cboReplace->count() > 0 && !cboReplace->itemText(0).trimmed().isEmpty()) {
        cboReplace->setCurrentIndex(0);
        replaceChanged_ = true;
    }
    applyEnabling();
}

void frmFind::applyEnabling()
{
    const bool findText = !cboFind->currentText().trimmed().isEmpty();
    const bool replaceText = !cboReplace->currentText().trimmed().isEmpty();
    Againbttn->setEnabled(findText);
    if (replaceLayout_) {
        Replacebttn->setEnabled(findText && replaceText);
        Allbttn->setEnabled(findText && replaceText);
    } else {
        Replacebttn->setEnabled(true);
    }
}

void frmFind::notifySearchDone()
{
    win::messageBox(this, kDoneNotice, kNoticeTitle, win::Buttons::Ok, win::Icon::Information);
}

void frmFind::showError(const QString &what)
{
    win::messageBox(this, what, kErrorTitle, win::Buttons::Ok, win::Icon::Critical);
}

bool frmFind::searchOn(richedit::RichTextBox *box)
{
    richedit::RichDocument *doc = box->model();
    const QString what = cboFind->currentText().trimmed();
    if (what.isEmpty())
        return false;
    const int start = doc->selStart() + doc->selLength();
    if (doc->find(what, start, -1, SearchOptions()) >= 0)
        return true;
    notifySearchDone();
    return false;
}

void frmFind::findNext()
{
    try {
        const QPointer<richedit::RichTextBox> box = host_.ActiveTextBox();
        if (!box)
            return;
        const QPointer<frmFind> self(this);
        searchOn(box);
        if (!self)
            return;
        if (findChanged_) {
            pushHistory(cboFind);
            findChanged_ = false;
        }
        if (box)
            box->setFocus(Qt::OtherFocusReason);
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    }
}

void frmFind::openReplaceRow()
{
    Label1[1]->show();
    cboReplace->show();
    Allbttn->show();
    grid_->addWidget(Check1, 2, 1);
    grid_->addWidget(Check2, 3, 1);
    replaceLayout_ = true;
    Replacebttn->setText(QStringLiteral("替换(&R)"));
    applyEnabling();
    grid_->activate();
}

void frmFind::replaceClick()
{
    try {
        if (!replaceLayout_) {
            openReplaceRow();
            return;
        }
        const QPointer<richedit::RichTextBox> box = host_.ActiveTextBox();
        if (!box)
            return;
        if (replaceChanged_) {
            pushHistory(cboReplace);
            replaceChanged_ = false;
        }
        // The selection is compared with the text that find searches (the
        // trimmed one), so that what a search selected is what gets
        // replaced; case never matters here.
        richedit::RichDocument *doc = box->model();
        const QString what = cboFind->currentText().trimmed();
        if (doc->selText().compare(what, Qt::CaseInsensitive) == 0) {
            doc->setSelText(cboReplace->currentText().trimmed());
            box->setFocus(Qt::OtherFocusReason);
        }
        findNext();
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    }
}

void frmFind::replaceAll()
{
    if (replacingAll_)
        return; // pressed again while events run between the passes
    try {
        // The run stays with the document it started in, whichever document
        // becomes active while events run between the passes, and ends
        // without the notice when that document closes.
        const QPointer<richedit::RichTextBox> box = host_.ActiveTextBox();
        if (!box)
            return;
        const QString what = cboFind->currentText().trimmed();
        const QString with = cboReplace->currentText().trimmed();
        if (what.isEmpty() || with.isEmpty())
            return;
        const QPointer<richedit::RichDocument> doc = box->model();
        const QPointer<frmFind> self(this);
        const int options = SearchOptions();
        int start = 0;
        replacingAll_ = true;
        while (true) {
            const int hit = doc->find(what, start, -1, options);
            if (hit < 0)
                break;
            // A match that touches protected text is refused by the document
            // and stays as it is; the search goes on after it.
            if (doc->setSelText(with))
                start = hit + int(with.size());
            else
                start = hit + doc->selLength();
            win::pumpEvents();
            if (!self)
                return;
            if (!box || !doc)
                break;
        }
        replacingAll_ = false;
        if (replaceChanged_) {
            pushHistory(cboReplace);
            replaceChanged_ = false;
        }
        if (!box || !doc)
            return;
        notifySearchDone();
        if (self && box)
            box->setFocus(Qt::OtherFocusReason);
    } catch (const std::exception &e) {
        replacingAll_ = false;
        showError(QString::fromUtf8(e.what()));
    }
}

void frmFind::pushHistory(QComboBox *box)
{
    try {
        const QStringList entries = PushedHistory(entriesOf(box), box->currentText());
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(entries);
        box->setCurrentIndex(0);
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    }
}

void frmFind::storeHistories()
{
    try {
        writeHistory(settings::FindList, cboFind);
        writeHistory(settings::ReplaceList, cboReplace);
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    }
}

void frmFind::done(int r)
{
    // Every way of closing (the cancel button, Esc, the close box, the last
    // document closing) stores the histories.
    if (isVisible() && loaded_)
        storeHistories();
    loaded_ = false;
    QDialog::done(r);
}

QPushButton *frmFind::accessKeyButton(const QKeyEvent *key) const
{
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier)
        return nullptr;
    const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(key->key())));
    for (QPushButton *b : {Againbttn, Cancelbttn, Replacebttn, Allbttn})
        if (b->isVisible() && b->isEnabled() && QKeySequence::mnemonic(b->text()) == pressed)
            return b;
    return nullptr;
}

bool frmFind::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        if (QPushButton *b = accessKeyButton(static_cast<QKeyEvent *>(event))) {
            // Taking the override keeps the key from the shortcuts; the key
            // press that follows presses the button.
            event->accept();
            if (event->type() == QEvent::KeyPress) {
                b->setFocus(Qt::ShortcutFocusReason);
                b->animateClick();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmFind::keyPressEvent(QKeyEvent *event)
{
    if (!EscapePresses(event, Cancelbttn))
        QDialog::keyPressEvent(event);
}

} // namespace raxo
