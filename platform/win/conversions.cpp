/*
 * Turns loosely typed values into numbers and text, with a fallback value in place of an error.
 * The numeric functions share numberOf, which gives a finite double or nothing. The integer ones
 * then pass that through roundedInRange, and "nothing" becomes 0 only in the outermost function.
 * SafeCStr does not use this path and picks a text form by type.
 */
#include "platform/win/conversions.h"

#include "platform/win/numbers.h"

#include <QDate>
#include <QDateTime>

#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>

namespace win {

namespace {

// The number a loosely typed value stands for; nothing for a Null or a value
// that is no number.
std::optional<double> numberOf(const QVariant &v, bool removeCommas)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QChar: {
        QString t = v.toString().trimmed();
        if (removeCommas)
            t.remove(QLatin1Char(','));
        const std::optional<double> d = parseNumber(t);
        if (!d || !std::isfinite(*d))
            return std::nullopt;
        return d;
    }
    case QMetaType::Bool:
        // True counts as -1, so SafeCInt of true is -1 and not 1.
        return v.toBool() ? -1.0 : 0.0;
    case QMetaType::QDate:
        // Dates count days from 30 December 1899, so 1 January 1900 is 2.
        return double(QDate(1899, 12, 30).daysTo(v.toDate()));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        const double days = double(QDate(1899, 12, 30).daysTo(dt.date()));
        const double frac = double(dt.time().msecsSinceStartOfDay()) / 86400000.0;
        // Before the base day the time of day is subtracted, so that the whole part still names
        // the day: 29 December 1899 at 18:00 is -1 - 0.75 = -1.75.
        return days + (days < 0 ? -frac : frac);
    }
    default:
        break;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// Nearest integer, a half going to the even neighbour; nothing when out of [lo, hi].
std::optional<qint64> roundedInRange(std::optional<double> d, qint64 lo, qint64 hi)
{
    if (!d)
        return std::nullopt;
    const double r = std::nearbyint(*d); // the default rounding mode: ties to even
    // The limits apply after rounding: for SafeCInt 32767.4 passes as 32767, while 32767.5 rounds
    // to 32768 and ends as 0.
    if (!(r >= double(lo) && r <= double(hi)))
        return std::nullopt;
    return qint64(r);
}

} // namespace

qint16 SafeCInt(const QVariant &v)
{
    return qint16(roundedInRange(numberOf(v, false), -32768, 32767).value_or(0));
}

qint32 SafeCLng(const QVariant &v)
{
    return qint32(roundedInRange(numberOf(v, false), std::numeric_limits<qint32>::min(),
                                 std::numeric_limits<qint32>::max())
                      .value_or(0));
}

float SafeCSng(const QVariant &v)
{
    const std::optional<double> d = numberOf(v, false);
    // Checked before the cast, because a double beyond the float range has no finite float to
    // become.
    if (!d || std::fabs(*d) > double(FLT_MAX))
        return 0.0f;
    return float(*d);
}

double SafeCDbl(const QVariant &v)
{
    return numberOf(v, true).value_or(0.0);
}

QString SafeCStr(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Float:
        // Six digits hide the noise of widening: 0.1f is about 0.100000001 as a double but reads
        // "0.1". This is why Float has a case apart from Double.
        return QString::number(double(v.toFloat()), 'g', FLT_DIG);
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', DBL_DIG);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

} // namespace win
