/*
 * Puts a test based on resolvePath in place of QFileDialog's own check of the typed name. accept()
 * passes folders and anything but a single name on to the base class, keeps the dialog open with a
 * message when the file is missing, and closes it otherwise.
 */
#include "platform/win/open_dialog.h"

#include "platform/win/files.h"
#include "platform/win/prompter.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace win {

OpenFileDialog::OpenFileDialog(QWidget *parent) : QFileDialog(parent)
{
    // A native dialog would close without asking accept() below.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptOpen);
    // The dialog's own existence check matches letters exactly; ours follows.
    setFileMode(QFileDialog::AnyFile);
}

QString OpenFileDialog::chosenFile() const
{
    const QString typed = selectedFiles().value(0);
    return typed.isEmpty() ? QString() : resolvePath(typed);
}

void OpenFileDialog::accept()
{
    const QStringList typed = selectedFiles();
    if (typed.size() != 1 || typed[0].isEmpty()) {
        QFileDialog::accept();
        return;
    }
    const QString path = resolvePath(typed[0]);
    if (QFileInfo(path).isDir()) {
        QFileDialog::accept();   // goes into the folder
        return;
    }
    if (!fileExists(path)) {
        const QString text = QCoreApplication::translate(
            "QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.");
        messageBox(this, text.arg(QFileInfo(typed[0]).fileName()), windowTitle(), Buttons::Ok, Icon::Exclamation);
        return;
    }
    // Skips QFileDialog::accept, which would judge the name as typed, not as resolved.
    QDialog::accept();
}

} // namespace win
