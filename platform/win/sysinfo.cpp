/*
 * Finds the system-information program through the registry and starts it. StartSysInfo gets the
 * path from findSysInfoProgram, which makes up to two lookups through GetKeyValue and stops at the
 * first that yields a program. An empty path and a failed start end alike, in the message box and
 * false.
 */
#include "platform/win/sysinfo.h"

#include "platform/win/codepage.h"
#include "platform/win/files.h"
#include "platform/win/prompter.h"

#include <QProcess>

namespace win {

namespace {

constexpr qsizetype kValueBuffer = 1024;

} // namespace

bool GetKeyValue(RegRoot keyRoot, const QString &keyName, const QString &subKeyRef, QString &keyVal)
{
    if (!regKeyExists(keyRoot, keyName)) {
        keyVal.clear();
        return false;
    }
    const std::optional<RegValue> v = regQueryValue(keyRoot, keyName, subKeyRef);
    if (!v) {
        keyVal.clear();
        return false;
    }
    if (v->type == RegType::Number) {
        keyVal = QString::number(v->number);
        return true;
    }
    // The data with their NUL must fit the buffer.
    QString text = v->text;
    // Counted in GBK bytes, not characters, with one more for a NUL the text lacks: 512 two-byte
    // characters without a NUL make 1025 and are refused.
    const qsizetype bytes = gbkByteLength(text) + (text.endsWith(QChar(0)) ? 0 : 1);
    if (bytes > kValueBuffer) {
        keyVal.clear();
        return false;
    }
    // The cut comes after the size test, so data behind an inner NUL count towards the limit too.
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    keyVal = text;
    return true;
}

QString findSysInfoProgram()
{
    QString path;
    if (GetKeyValue(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                    QStringLiteral("PATH"), path))
        return path;
    QString folder;
    if (GetKeyValue(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                    QStringLiteral("MSINFO"), folder)) {
        const QString file = folder + QStringLiteral("\\MSINFO32.EXE");
        if (fileExists(file))
            return file;
    }
    return QString();
}

bool StartSysInfo(QWidget *owner, const QString &title, const QString &unavailableText)
{
    const QString program = findSysInfoProgram();
    if (!program.isEmpty()) {
        const QString resolved = resolvePath(program);
        if (QProcess::startDetached(resolved, QStringList()))
            return true;
    }
    messageBox(owner, unavailableText, title, Buttons::Ok, Icon::None);
    return false;
}

} // namespace win
