// Byte widths, conversions that never fail and text fitting.
#include "conversion/shell/basMisc.h"

#include "platform/win/codepage.h"
#include "platform/win/numbers.h"

#include <QDate>
#include <QDateTime>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>

namespace lirvane {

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
            t = RemoveChars(t, QStringLiteral(","));
        const std::optional<double> d = win::parseNumber(t);
        if (!d || !std::isfinite(*d))
            return std::nullopt;
        return d;
    }
    case QMetaType::Bool:
        return v.toBool() ? -1.0 : 0.0;
    case QMetaType::QDate:
        return double(QDate(1899, 12, 30).daysTo(v.toDate()));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        const double days = double(QDate(1899, 12, 30).daysTo(dt.date()));
        const double frac = double(dt.time().msecsSinceStartOfDay()) / 86400000.0;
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
    if (!(r >= double(lo) && r <= double(hi)))
        return std::nullopt;
    return qint64(r);
}

} // namespace

qint32 AnsiByteLen(const QString &text)
{
    return qint32(win::gbkByteLength(text));
}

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
    if (!d || std::fabs(*d) > double(FLT_MAX))
        return 0.0f;
    return float(*d);
}

double SafeCDbl(const QVariant &v)
{
    return numberOf(v, true).value_or(0.0);
}

QString RemoveChars(const QString &text, const QString &set)
{
    if (set.isEmpty())
        return text;
    // Most texts hold none of the characters: they are handed back as they are.
    qsizetype first = 0;
    while (first < text.size() && !set.contains(text[first]))
        ++first;
    if (first == text.size())
        return text;
    QString out;
    out.reserve(text.size());
    out.append(text.constData(), first);
    for (qsizetype i = first; i < text.size(); ++i)
        if (!set.contains(text[i]))
            out += text[i];
    return out;
}

QString PadToByteWidth(const QString &text, int width, int align)
{
    int n = width - AnsiByteLen(text);
    if (n < 0)
        n = 0;
    QString candidate;
    switch (align) {
    case 0: candidate = text + QString(n, QLatin1Char(' ')); break;
    case 1: candidate = QString(n, QLatin1Char(' ')) + text; break;
    case 2: {
        const QString half(n / 2, QLatin1Char(' '));
        candidate = half + text + half;
        break;
    }
    default: break;
    }
    return AnsiByteLen(candidate) == width ? candidate : text;
}

} // namespace lirvane
