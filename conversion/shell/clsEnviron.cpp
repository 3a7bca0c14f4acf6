/*
 * Keeps two folder paths in memory and mirrors them in the registry. Construction reads both;
 * SetEnvironment raises the changed flag when a value differs, and InputEnvrion and the destructor
 * look at that flag before calling Save. Save writes both values first and then refreshes the list
 * of the attached window, if there is one. EnvironFolder reads the folders through the shared
 * G_Environ.
 */
#include "conversion/shell/clsEnviron.h"

#include "conversion/shell/ProjectLists.h"
#include "conversion/shell/basMisc.h"
#include "conversion/shell/basRegister.h"
#include "conversion/shell/frmEnvison.h"
#include "platform/win/prompter.h"

#include <QCoreApplication>
#include <QDir>

namespace lirvane {

std::unique_ptr<clsEnviron> G_Environ;

QString EnvironKey() { return QStringLiteral("SoftWare\\Nusk\\Welb\\Lirvane\\") + QStringLiteral("Parameter"); }

QString ProgramFolder()
{
    // applicationDirPath needs an application object; without one the current directory stands in.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

bool EndsInSeparator(const QString &path)
{
    return path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/'));
}

QString WithFinalSeparator(const QString &path)
{
    if (EndsInSeparator(path))
        return path;
    // A folder written with "/" only gets "/"; any other gets "\".
    const bool slashes = path.contains(QLatin1Char('/')) && !path.contains(QLatin1Char('\\'));
    // "D:/work" becomes "D:/work/", while the mixed "D:/work\a" and the bare "D:" both get "\".
    return path + QLatin1Char(slashes ? '/' : '\\');
}

namespace {

const QString &valueName(int index) { return index == 1 ? kSourceDataValue : kDestinationDataValue; }

} // namespace

clsEnviron::clsEnviron(ListWindow *mainWindow) : window_(mainWindow)
{
    Load();
    changed_ = false;
}

clsEnviron::~clsEnviron()
{
    if (changed_)
        Save();
}

QString clsEnviron::Environment(int Index) const
{
    if (Index == 1 || Index == 2)
        return folders_[size_t(Index - 1)];
    return QString();
}

void clsEnviron::SetEnvironment(int Index, const QString &vData)
{
    if (Index != 1 && Index != 2)
        return;
    QString &folder = folders_[size_t(Index - 1)];
    if (folder == vData)
        return;
    folder = vData;
    changed_ = true;
}

void clsEnviron::Load()
{
    const QString key = EnvironKey();
    const QString program = ProgramFolder();
    for (int index = 1; index <= 2; ++index) {
        QString text = GetRegString(HKEY_CURRENT_USER, key, valueName(index), program);
        // NULs go before the separator test: in "D:\Data\" followed by a NUL, the last character
        // would not count as a separator and a second "\" would be added.
        text = RemoveChars(text, QString(QChar(0)));
        // Assigned directly, not through SetEnvironment, so that loading does not raise the
        // changed flag.
        folders_[size_t(index - 1)] = WithFinalSeparator(text);
    }
}

void clsEnviron::Save()
{
    const QString key = EnvironKey();
    SetRegString(HKEY_CURRENT_USER, key, kSourceDataValue, folders_[0]);
    SetRegString(HKEY_CURRENT_USER, key, kDestinationDataValue, folders_[1]);
    if (!window_)
        return;
    switch (window_->SelectFlag()) {
    case 1: ListProjects(*window_, folders_[0]); break;
    case 2: ListWorkbooks(*window_, folders_[1]); break;
    default: ClearSheetList(*window_); break;
    }
}

void clsEnviron::InputEnvrion(QWidget *owner)
{
    {
        frmEnvison dialog(owner);
        dialog.SetEnvCls(this);
        dialog.Load();
        // The result of exec is not needed: the dialog stores through SetEnvironment when saving,
        // and changed_ decides below.
        win::prompter().exec(&dialog);
    }
    if (changed_)
        Save();
}

QString EnvironFolder(int index) { return G_Environ ? G_Environ->Environment(index) : QString(); }

} // namespace lirvane
