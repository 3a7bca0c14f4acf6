/*
 * Small helpers shared by the program's windows, mostly thin wrappers over the platform layer that
 * fill in Raxo's own folder, name and messages. The program folder and the font name list are the
 * shared state: MakePath resolves against the first, and EnumFonts rebuilds the second from
 * scratch.
 */
#include "Report/editor/basProduce.h"

#include "platform/win/sysinfo.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QCoreApplication>
#include <QFontDatabase>

namespace raxo {

namespace {

// Handing out a reference lets the getter and the setter work on one string, made at the first
// call.
QString &programFolderOverride()
{
    static QString folder;
    return folder;
}

} // namespace

// Starts with the one empty entry, so the rule about the last entry holds before EnumFonts has
// run.
QStringList FontNameList{QString()};

QString ProgramFolder()
{
    const QString &set = programFolderOverride();
    return set.isEmpty() ? QCoreApplication::applicationDirPath() : set;
}

void SetProgramFolder(const QString &folder) { programFolderOverride() = folder; }

QString MakePath(const QString &folder, const QString &fileName)
{
    return win::MakePath(folder, fileName, ProgramFolder());
}

void SetComboText(QComboBox *combo, const QString &text)
{
    if (!combo)
        return;
    if (combo->isEditable()) {
        combo->setEditText(text);
        return;
    }
    // findText gives -1 for an unknown text, and index -1 clears the choice.
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void EnumFonts()
{
    FontNameList = QStringList{QString()};
    for (const QString &family : QFontDatabase::families()) {
        if (!QFontDatabase::isScalable(family))
            continue;
        // Each font fills the empty last slot and a new empty one follows: two scalable fonts A
        // and B leave A, B and an empty entry.
        FontNameList.back() = family;
        FontNameList.append(QString());
    }
}

bool ReadMachineValue(win::RegRoot root, const QString &subKey, const QString &valueName, QString &result)
{
    return win::GetKeyValue(root, subKey, valueName, result);
}

void RunSystemInfo(QWidget *owner)
{
    win::StartSysInfo(owner, QStringLiteral("Raxo"), QStringLiteral("此时系统信息不可用"));
}

void CentreOnScreen(QWidget *w)
{
    QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // A window not shown yet takes the size it will be shown with first, so
    // that the middle is reckoned with that size.
    if (!w->isVisible() && !w->testAttribute(Qt::WA_Resized))
        w->adjustSize();
    const QRect area = screen->availableGeometry();
    const QSize size = w->size();
    // In a free area of 1920 by 1040 at the origin, a window of 640 by 420 goes to 640, 310.
    w->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

bool EscapePresses(QKeyEvent *event, QAbstractButton *button)
{
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier)
        return false;
    // click() does nothing on a disabled button, yet the key still counts as taken.
    button->click();
    event->accept();
    return true;
}

} // namespace raxo
