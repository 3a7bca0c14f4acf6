// Reads a workbook with python3-xlrd (tests/platform/xlscrt/xls_dump.py) and
// gives what it saw as JSON: sheets, cells with their values, types and
// formats, column widths, row heights, page set-up and formula tokens.
#pragma once

#include <QJsonObject>
#include <QString>

namespace xlstest {

// The whole dump; an empty object (and a test failure) when xlrd refuses.
QJsonObject dump(const QString &path);
QJsonObject sheet(const QJsonObject &dump, int index);
// One cell of a sheet ("B7"); empty when xlrd saw nothing there.
QJsonObject cell(const QJsonObject &dump, int sheetIndex, const QString &name);

} // namespace xlstest
