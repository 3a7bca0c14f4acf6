#include "conversion/shell/frmChoice.h"

#include "conversion/shell/basMisc.h"
#include "platform/win/prompter.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

namespace lirvane {

frmChoice::frmChoice(ChoiceModel &model, const QString &caption, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      model_(model)
{
    // A caption the filler wrote whole is shown as it is; otherwise it is
    // what the filler appended to the dialog's own.
    setWindowTitle(model.Caption.startsWith(caption) ? model.Caption : caption + model.Caption);
    // Whatever an earlier showing recorded does not count for this one.
    model_.ClearChoice();
    model_.DoRead = false;

    lstData0 = new QListWidget(this);
    lstData0->setObjectName(QStringLiteral("lstData0"));
    lstData0->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The lines are padded by byte width: a fixed font keeps their titles
    // in one column.
    lstData0->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lstData0->addItems(model_.lstData[0]);

    static const char16_t *const kTexts[] = {u"全选择", u"全解除", u"执行", u"退出"};
    auto *buttons = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        auto *b = new QPushButton(QString::fromUtf16(kTexts[i]), this);
        b->setObjectName(QStringLiteral("cmdOkCancel%1").arg(i));
        // Enter presses no button of its own accord: only the button that
        // has the focus, as Space does (see eventFilter).
        b->setAutoDefault(false);
        b->setDefault(false);
        b->installEventFilter(this);
        cmdOkCancel[size_t(i)] = b;
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, i] { Press(Button(i)); });
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lstData0);
    layout->addLayout(buttons);

    connect(lstData0, &QListWidget::itemSelectionChanged, this, &frmChoice::updateExecute);
    connect(lstData0, &QListWidget::itemDoubleClicked, this, [this] { Press(Execute); });
    updateExecute();

    setFixedSize(480, 360);
}

void frmChoice::updateExecute()
{
    cmdOkCancel[Execute]->setEnabled(!lstData0->selectedItems().isEmpty());
}

void frmChoice::Press(Button b)
{
    // Every button first forgets the choice of an earlier "执行".
    model_.ClearChoice();
    switch (b) {
    case SelectAll:
        model_.DoRead = false;
        lstData0->selectAll();
        break;
    case ClearAll:
        model_.DoRead = false;
        lstData0->clearSelection();
        break;
    case Execute:
        execute();
        break;
    case Quit:
        reject();
        break;
    }
}

void frmChoice::execute()
{
    std::vector<int> lines;
    for (int j = 0; j < lstData0->count(); ++j)
        if (lstData0->item(j)->isSelected())
            lines.push_back(j);
    model_.Choose(lines);
    QDialog::accept();
}

void frmChoice::reject()
{
    model_.ClearChoice();
    model_.DoRead = false;
    QDialog::reject();
}

bool frmChoice::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *button = qobject_cast<QPushButton *>(watched);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (button && button->isEnabled()
            && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            button->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmChoice::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!placed_) {
        placed_ = true;
        CenterForm(this, nullptr);
    }
}

frmSaveChoice::frmSaveChoice(ChoiceModel &model, QWidget *parent)
    : frmChoice(model, QStringLiteral("Excel转换选择"), parent)
{
}

frmReadChoice::frmReadChoice(ChoiceModel &model, QWidget *parent)
    : frmChoice(model, QStringLiteral("Excel数据读入选择"), parent)
{
}

bool ShowChoice(frmChoice &dialog)
{
    win::prompter().exec(&dialog);
    return dialog.Model().DoRead;
}

} // namespace lirvane
