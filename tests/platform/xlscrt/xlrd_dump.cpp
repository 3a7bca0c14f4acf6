/*
 * Runs a Python script on a workbook and parses what it prints as JSON; the lookups then walk that
 * object without running Python again.
 */
#include "tests/platform/xlscrt/xlrd_dump.h"

#include "tests/support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace xlstest {

QJsonObject dump(const QString &path)
{
    // Moves the dump script's path from argv[1] to argv[0], so the script finds the workbook at
    // argv[1] and runs as __main__.
    const QString script = QStringLiteral(
        "import sys\n"
        "p = sys.argv.pop(1)\n"
        "sys.argv[0] = p\n"
        "exec(compile(open(p).read(), p, 'exec'), {'__name__': '__main__'})\n");
    QByteArray out, err;
    const int rc = testenv::runPython(script, {testenv::sourceDir() + "/tests/platform/xlscrt/xls_dump.py", path}, &out, &err);
    if (rc != 0) {
        ADD_FAILURE() << "xlrd refused " << path.toStdString() << ": " << err.toStdString();
        return {};
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(out, &pe);
    if (!doc.isObject()) {
        ADD_FAILURE() << "bad dump: " << pe.errorString().toStdString();
        return {};
    }
    return doc.object();
}

QJsonObject sheet(const QJsonObject &dump, int index)
{
    // A missing key or an index out of range becomes an empty object, so lookups in a failed dump
    // come back empty too.
    return dump.value("sheets").toArray().at(index).toObject();
}

QJsonObject cell(const QJsonObject &dump, int sheetIndex, const QString &name)
{
    return sheet(dump, sheetIndex).value("cells").toObject().value(name).toObject();
}

} // namespace xlstest
