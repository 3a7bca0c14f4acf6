// Qt's own dialogs and buttons speak Chinese once the translations are in.
#include "platform/win/translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The translations must be installed before the widgets below are made, since the buttons take
// their texts when they are created.
TEST(ChineseTranslations, StandardButtonsAndFileDialogAreChinese)
{
    // Installed by scripts/deps.sh: missing translations are a fault here.
    ASSERT_TRUE(win::installChineseTranslations(*qApp));

    struct Case {
        QMessageBox::StandardButton button;
        const char *text;
    };
    const Case cases[] = {
        {QMessageBox::Yes, "是"},
        {QMessageBox::No, "否"},
        {QMessageBox::Cancel, "取消"},
        {QMessageBox::Ok, "确定"},
    };
    QMessageBox box;
    QDialogButtonBox buttons;
    for (const Case &c : cases) {
        box.addButton(c.button);
        // The two button enums are separate types with equal numbers for the same button, so the
        // cast through int is valid.
        buttons.addButton(QDialogButtonBox::StandardButton(int(c.button)));
        const QString want = QString::fromUtf8(c.text);
        // The check looks for the word inside the text because Qt's Chinese labels can carry a
        // shortcut suffix such as "(&Y)".
        EXPECT_TRUE(box.button(c.button)->text().contains(want)) << box.button(c.button)->text().toStdString();
        EXPECT_TRUE(buttons.button(QDialogButtonBox::StandardButton(int(c.button)))->text().contains(want))
            << c.text;
    }

    QFileDialog dialog;
    // A native dialog has no Qt child widgets, so without this option the search for the button
    // box would find nothing.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const auto *box2 = dialog.findChild<QDialogButtonBox *>();
    ASSERT_NE(box2, nullptr);
    const QPushButton *open = box2->button(QDialogButtonBox::Open);
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->text().contains(QString::fromUtf8("打开"))) << open->text().toStdString();
}

} // namespace
