// Reading numbers out of texts, the one way every part of the suite reads
// them: the conversions of loosely typed values, the fields of a project
// database and the "is it a number" tests. The form is fixed and does not
// follow the machine's locale settings.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace win {

// A number written as the programs write and accept them: blanks around it,
// an optional sign, decimal digits with "," as group separator between digits
// of the whole part ("1,234", "12,34" alike), an optional "." with a fraction,
// an optional exponent introduced by "E" or "D" in either case ("1.5E3",
// "1.5D3"). At least one digit is needed (".5" and "5." are numbers). A
// number too large for a double reads as an infinity of its sign, a tiny one
// as 0; callers check the range they need. std::nullopt when the text is no
// number.
std::optional<double> parseNumber(QStringView text);
inline std::optional<double> parseNumber(const QString &text) { return parseNumber(QStringView(text)); }

} // namespace win
