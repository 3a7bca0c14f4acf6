// Reading the written lines of the summary-table layouts and formulas.
#pragma once

#include <QString>
#include <QStringView>

namespace lirvane {

// A written line that does not read: throws std::logic_error naming the
// kind of line, what was wrong and the line.
[[noreturn]] void BadWrittenLine(const char *kind, const QString &line, const char *what);

// The whole number text stands for (blanks around it aside), or
// BadWrittenLine.
int WrittenNumber(QStringView text, const char *kind, const QString &line);

} // namespace lirvane
