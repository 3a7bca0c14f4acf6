// Feeds arbitrary bytes to the registry store reader and the INI reader and
// writer, as a damaged or hand-edited settings file would.
#include "platform/win/profile.h"
#include "platform/win/registry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

QString root()
{
    static QTemporaryDir dir;
    static const bool ready = [] {
        QDir().mkpath(dir.path() + "/user/Nusk");
        QDir().mkpath(dir.path() + "/system");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + "/user"));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.path() + "/system"));
        return true;
    }();
    (void)ready;
    return dir.path();
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString base = root();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // Registry store: whatever is read, a value set afterwards reads back.
    write(win::userStoreFile(), bytes);
    win::regSubKeys(win::HKEY_CURRENT_USER, QString());
    win::regValueNames(win::HKEY_CURRENT_USER, QString());
    if (!win::regSetString(win::HKEY_CURRENT_USER, "Software\\Fuzz", "Value", "x\\\"\n"))
        std::abort();
    const auto v = win::regQueryValue(win::HKEY_CURRENT_USER, "SOFTWARE\\fuzz", "value");
    if (!v || v->text != QString("x\\\"\n"))
        std::abort();

    // A key path made of the input: a value that was stored reads back, and
    // a path the store refuses stores nothing.
    const QString path = QString::fromUtf8(bytes.left(4096));
    const bool stored = win::regSetNumber(win::HKEY_CURRENT_USER, path, "n", 7);
    const auto back = win::regQueryValue(win::HKEY_CURRENT_USER, path, "n");
    if (stored != (back && back->type == win::RegType::Number && back->number == 7))
        std::abort();

    // INI file: reads never overrun the buffer; a key written reads back.
    const QString ini = base + "/fuzz.ini";
    write(ini, bytes);
    QString out;
    for (int buffer : {0, 1, 2, 5, 255})
        if (win::getProfileString(ini, "Welb", "评估机构", "d", buffer, &out) > qMax(0, buffer - 1))
            std::abort();
    if (!win::writeProfileString(ini, "Welb", "Path", "C:\\a b"))
        std::abort();
    win::getProfileString(ini, "welb", "path", "", 255, &out);
    if (out != QString("C:\\a b"))
        std::abort();
    return 0;
}
