// registry_bench [keys] [values]: fills a user store with that many keys
// below one key (40,000 by default) and that many values in one key
// (100,000), then times the calls the programs make on it. Every call reads
// the whole store, and every change writes it back. Prints as its last line:
// ms_query=N ms_subkeys=N ms_set=N ms_query_values=N ms_set_values=N ms_deep=N
#include "platform/win/registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// Replaces the whole store file with the given text. Writing it directly avoids a registry call
// for each key, which would rewrite the growing store every time. The file is closed, and so
// flushed, when f goes out of scope.
bool writeStore(const QByteArray &text)
{
    QFile f(win::userStoreFile());
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// Returns the mean time of one call in milliseconds, not a median. The function runs several times
// on the same store, so it must give a valid result on each repeat.
template <typename F>
double millis(F &&f, int times = 1)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < times; ++i)
        f();
    return t.nsecsElapsed() / 1e6 / times;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir tmp;
    // Points the configuration folders into the temporary folder before any registry call, so that
    // the benchmark fills a store of its own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(tmp.path() + QStringLiteral("/user")));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(tmp.path() + QStringLiteral("/system")));
    QCoreApplication app(argc, argv);
    // Both counts need to be at least 1, because the key and the value looked up below are
    // numbered count - 1.
    const int keys = argc > 1 ? std::atoi(argv[1]) : 40000;
    const int values = argc > 2 ? std::atoi(argv[2]) : 100000;
    // Opening a file for writing does not create its folder.
    QDir().mkpath(tmp.path() + QStringLiteral("/user/Nusk"));

    QByteArray text = "; Nusk registry store, format 1\n[]\n\n[Software\\Many]\n";
    for (int i = 0; i < keys; ++i)
        text += "\n[Software\\Many\\Key " + QByteArray::number(i) + "]\n\"Value\"=string:\"" + QByteArray::number(i) + "\"\n";
    if (!writeStore(text))
        return 1;
    // Spelled in lower case although the store has Software\Many\Key, so the lookups also have to
    // ignore case. With the default count this is the last key, number 39999.
    const QString last = QStringLiteral("software\\many\\key %1").arg(keys - 1);
    bool ok = true;
    // Each call also checks its result; a single failure in any repeat leaves ok false to the end.
    const double query = millis([&] { ok &= win::regQueryValue(win::HKEY_CURRENT_USER, last, QStringLiteral("value")).has_value(); }, 5);
    const double subKeys = millis([&] { ok &= win::regSubKeys(win::HKEY_CURRENT_USER, QStringLiteral("Software\\Many")).size() == keys; }, 5);
    const double set = millis([&] { ok &= win::regSetString(win::HKEY_CURRENT_USER, last, QStringLiteral("Value"), QStringLiteral("x")); }, 5);

    // The second store replaces the first, so the many keys no longer weigh on the times that
    // follow.
    text = "; Nusk registry store, format 1\n[]\n\n[Software\\Values]\n";
    for (int i = 0; i < values; ++i)
        text += "\"Value " + QByteArray::number(i) + "\"=number:" + QByteArray::number(i) + "\n";
    if (!writeStore(text))
        return 1;
    const QString lastValue = QStringLiteral("value %1").arg(values - 1);
    const double queryValues = millis([&] { ok &= win::regQueryValue(win::HKEY_CURRENT_USER, QStringLiteral("Software\\Values"), lastValue).has_value(); }, 5);
    const double setValues = millis([&] { ok &= win::regSetNumber(win::HKEY_CURRENT_USER, QStringLiteral("Software\\Values"), lastValue, 1); }, 5);

    // The deepest path the store takes, written and read back.
    QStringList parts;
    // Level0 to Level511 make a path of 512 keys. The store still holds all the values written
    // above, so this time includes reading and writing those, for one set and one query per
    // repeat.
    for (int i = 0; i < 512; ++i)
        parts << QStringLiteral("Level%1").arg(i);
    const QString deep = parts.join(QLatin1Char('\\'));
    const double deepMs = millis([&] {
        ok &= win::regSetNumber(win::HKEY_CURRENT_USER, deep, QStringLiteral("n"), 1);
        ok &= win::regQueryValue(win::HKEY_CURRENT_USER, deep, QStringLiteral("n")).has_value();
    });
    std::printf("store of %d keys: query %.1f ms, sub keys %.1f ms, set %.1f ms; store of %d values: query %.1f ms, "
                "set %.1f ms; 512 levels: set and query %.1f ms\n",
                keys, query, subKeys, set, values, queryValues, setValues, deepMs);
    // The readable figures are printed in any case, but the last line with the ms_ values appears
    // only if every call succeeded.
    if (!ok)
        return 1;
    std::printf("ms_query=%.1f ms_subkeys=%.1f ms_set=%.1f ms_query_values=%.1f ms_set_values=%.1f ms_deep=%.1f\n",
                query, subKeys, set, queryValues, setValues, deepMs);
    return 0;
}
