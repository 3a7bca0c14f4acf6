// Conversions of loosely typed values that never fail, as both programs use
// them. An invalid or null QVariant is the database's Null.
#pragma once

#include <QString>
#include <QVariant>

namespace win {

// 0 when the value is no number or out of the target's range. Texts are
// read by parseNumber ("1,234" is 1234), blanks around them ignored.
// Integers take the nearest whole number, a half going to the even
// neighbour. SafeCDbl also removes every "," inside a text first.
qint16 SafeCInt(const QVariant &v);
qint32 SafeCLng(const QVariant &v);
float SafeCSng(const QVariant &v);
double SafeCDbl(const QVariant &v);

// The value as text; the empty text for Null. A number reads as its shortest
// decimal text ("10.5", "9").
QString SafeCStr(const QVariant &v);

} // namespace win
