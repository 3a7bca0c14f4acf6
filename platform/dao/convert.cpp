// Errors, field types and the conversions of values to and from fields.
#include "platform/dao/internal.h"

#include "platform/win/numbers.h"

#include <QDateTime>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <string>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace dao {

// An unlisted number gets the general text of the default case, so an Error may carry any number.
QString errorText(int number)
{
    switch (number) {
    case ErrOverflow: return QStringLiteral("溢出");
    case ErrTableExists: return QStringLiteral("表已存在");
    case ErrRecordNotEditing: return QStringLiteral("没有 AddNew 或 Edit 的 Update 或 CancelUpdate");
    case ErrNoCurrentRecord: return QStringLiteral("无当前记录");
    case ErrDuplicate: return QStringLiteral("重复的值，违反唯一索引");
    case ErrFileNotFound: return QStringLiteral("找不到文件");
    case ErrReadOnly: return QStringLiteral("不能更新，数据库或对象为只读");
    case ErrNoTransaction: return QStringLiteral("没有先使用 BeginTrans 而试图提交或回滚事务");
    case ErrLocked: return QStringLiteral("文件已被锁定或没有访问权限");
    case ErrTooFewParameters: return QStringLiteral("参数不足");
    case ErrNoSuchTable: return QStringLiteral("找不到输入表或查询");
    case ErrInvalidSql: return QStringLiteral("无效的 SQL 语句");
    case ErrFieldTooSmall: return QStringLiteral("字段太小，不能容纳要添加的数据");
    case ErrRecordDeleted: return QStringLiteral("记录已被删除");
    case ErrFieldExists: return QStringLiteral("字段已存在");
    case ErrInvalidOperation: return QStringLiteral("无效的操作");
    case ErrDatabaseExists: return QStringLiteral("数据库已存在");
    case ErrItemNotFound: return QStringLiteral("在集合中找不到项目");
    case ErrFieldInIndex: return QStringLiteral("不能删除属于索引的字段");
    case ErrRequired: return QStringLiteral("字段必须输入值");
    case ErrZeroLength: return QStringLiteral("字段不能是零长度字符串");
    case ErrNotADatabase: return QStringLiteral("不可识别的数据库格式");
    case ErrIndexExists: return QStringLiteral("索引已存在");
    case ErrConversion: return QStringLiteral("数据类型转换错误");
    default: return QStringLiteral("数据库错误");
    }
}

Error::Error(int number, const QString &detail) : number_(number), detail_(detail)
{
    // The message is built once, as UTF-8 bytes the error owns. It calls description(), which
    // needs number_ and detail_ to be set already. A missing field gives "3265
    // 在集合中找不到项目：TableInf.Field3".
    what_ = QString(QString::number(number_) + QLatin1Char(' ') + description()).toUtf8();
}

QString Error::description() const
{
    const QString base = errorText(number_);
    return detail_.isEmpty() ? base : base + QStringLiteral("：") + detail_;
}

// ---------------------------------------------------------------- types

int defaultSize(FieldType type)
{
    // Bytes for the fixed types, but a limit in characters for Text. The 0 of Memo means no limit;
    // convertForField never measures a Memo.
    switch (type) {
    case FieldType::Boolean: return 1;
    case FieldType::Byte: return 1;
    case FieldType::Integer: return 2;
    case FieldType::Long: return 4;
    case FieldType::Currency: return 8;
    case FieldType::Single: return 4;
    case FieldType::Double: return 8;
    case FieldType::Date: return 8;
    case FieldType::Text: return 255;
    case FieldType::Memo: return 0;
    }
    return 0;
}

bool isTextType(FieldType type) { return type == FieldType::Text || type == FieldType::Memo; }

// The counterpart of typeOfDeclared: each name written here must be read back there as the same
// type. LONGTEXT is not listed there and comes back as Memo through the final fallback.
QString declaredType(FieldType type, int size)
{
    switch (type) {
    case FieldType::Boolean: return QStringLiteral("BOOLEAN");
    case FieldType::Byte: return QStringLiteral("TINYINT");
    case FieldType::Integer: return QStringLiteral("SMALLINT");
    case FieldType::Long: return QStringLiteral("INTEGER");
    case FieldType::Currency: return QStringLiteral("CURRENCY");
    case FieldType::Single: return QStringLiteral("FLOAT");
    case FieldType::Double: return QStringLiteral("DOUBLE");
    case FieldType::Date: return QStringLiteral("DATETIME");
    case FieldType::Text:
        // A size of zero or less is declared as VARCHAR(255).
        return QStringLiteral("VARCHAR(%1)").arg(size > 0 ? size : defaultSize(FieldType::Text));
    case FieldType::Memo: return QStringLiteral("LONGTEXT");
    }
    return QStringLiteral("LONGTEXT");
}

FieldType typeOfDeclared(const QString &declared, int *size)
{
    // Text types with a length, such as "varchar( 30 )", which gives Text of size 30. They are
    // matched first; the bare names TEXT and VARCHAR are handled further down with the default
    // size.
    static const QRegularExpression sized(QStringLiteral("^\\s*(N?VARCHAR|N?CHAR|TEXT)\\s*\\(\\s*(\\d+)\\s*\\)\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QString t = declared.trimmed().toUpper();
    auto set = [&](FieldType ft, int s) {
        // The size is optional: callers that want only the type pass a null pointer.
        if (size)
            *size = s;
        return ft;
    };
    const auto m = sized.match(t);
    if (m.hasMatch())
        return set(FieldType::Text, m.captured(2).toInt());
    if (t == u"BOOLEAN" || t == u"BIT" || t == u"YESNO")
        return set(FieldType::Boolean, 1);
    if (t == u"TINYINT" || t == u"BYTE")
        return set(FieldType::Byte, 1);
    if (t == u"SMALLINT" || t == u"SHORT")
        return set(FieldType::Integer, 2);
    if (t == u"INTEGER" || t == u"INT")
        return set(FieldType::Long, 4);
    if (t == u"CURRENCY" || t == u"MONEY")
        return set(FieldType::Currency, 8);
    if (t == u"FLOAT")
        return set(FieldType::Single, 4);
    // REAL counts as a Double here, whereas FLOAT above is the Single, matching what declaredType
    // writes.
    if (t == u"DOUBLE" || t == u"REAL" || t == u"DOUBLE PRECISION")
        return set(FieldType::Double, 8);
    if (t == u"DATETIME" || t == u"DATE")
        return set(FieldType::Date, 8);
    if (t == u"TEXT" || t == u"VARCHAR")
        return set(FieldType::Text, defaultSize(FieldType::Text));
    // Whatever is not recognised, an empty declaration included, becomes Memo, which takes any
    // text without a length check.
    return set(FieldType::Memo, 0);
}

int TableDef::fieldIndex(const QString &n) const
{
    // Field names are compared without regard to case; the first match wins.
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ---------------------------------------------------------------- parsing

std::optional<double> parseNumber(const QString &text)
{
    return win::parseNumber(text);
}

// Dates are kept in UTC so that no daylight-saving change can shift a time or make it invalid.
static QDateTime utc(const QDate &d, const QTime &t)
{
    return QDateTime(d, t, Qt::UTC);
}

// A number rounded to the four decimals of a Currency field, half to even,
// on the number's shortest decimal form: 0.00015 is a half there, though
// 0.00015 * 10000 is a little under 1.5 in binary.
static double roundToCurrency(double v)
{
    char buf[64];
    // Without a precision to_chars writes the shortest digits that read back as the same double.
    // 0.00015 gives "1.5e-04": digits "15", exponent -4, shift -1, keep 1. The head is 1 and the
    // tail "5", an exact half after an odd digit, so it goes up to 0.0002. 0.00025 has the head 2,
    // which is even, and becomes 0.0002 as well.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string text(buf, res.ptr);
    const size_t e = text.find('e');
    // Infinity and NaN are written without an exponent and end here.
    if (res.ec != std::errc() || e == std::string::npos)
        return std::nearbyint(v * 10000.0) / 10000.0;
    const bool negative = text[0] == '-';
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i)
        if (text[i] != '.')
            digits += text[i];
    const int exponent = std::atoi(text.c_str() + e + 1);
    // value = digits * 10^(exponent - digits + 1); in units of 1/10000:
    const int shift = exponent - int(digits.size()) + 1 + 4;
    // 12.5 has the digits "125" and exponent 1, so shift is 3 and the number is returned
    // untouched.
    if (shift >= 0)
        return v;   // no digit below the fourth decimal
    const int keep = int(digits.size()) + shift;   // digits left of the cut
    // The first digit lies beyond the fifth decimal, so the value is below half a unit: 0.000001
    // gives keep -1. With keep 0 the head is 0, and 0.00005 rounds to the even 0.
    if (keep < 0)
        return negative ? -0.0 : 0.0;
    long long head = 0;
    for (int i = 0; i < keep; ++i)
        head = head * 10 + (digits[size_t(i)] - '0');
    const std::string tail = digits.substr(size_t(keep));
    bool up = false;
    if (tail[0] > '5') {
        up = true;
    } else if (tail[0] == '5') {
        // A digit other than 0 after the 5 means more than half, which rounds up whatever the last
        // kept digit is.
        const bool more = tail.find_first_not_of('0', 1) != std::string::npos;
        up = more || (head % 2) != 0;
    }
    const double units = double(head + (up ? 1 : 0));
    return (negative ? -units : units) / 10000.0;
}

// Day 0 of the engine's date numbers.
static const QDate kDayZero(1899, 12, 30);

std::optional<QDateTime> dateOfNumber(double v)
{
    // The range is tested first, because converting a NaN or a huge double to an integer is
    // undefined. Counted from day 0, the limits fall on 1 January 100 and 31 December 9999.
    if (!std::isfinite(v) || v < -657434.0 || v > 2958465.999999)
        return std::nullopt;
    const double whole = std::floor(v);
    const qint64 days = qint64(whole);
    const double frac = std::fabs(v - whole);
    // The time is rounded to whole seconds: 2.75 is day 2 and 64800 seconds, 18:00 on 1 January
    // 1900.
    qint64 secs = qint64(std::llround(frac * 86400.0));
    qint64 dayShift = days;
    if (v < 0 && frac > 0) {
        // Negative numbers carry the time of day as a positive fraction.
        dayShift = qint64(std::ceil(v));
        secs = qint64(std::llround((std::ceil(v) - v) * 86400.0));
    }
    // Rounding can reach a full day: 0.999999 gives 86400 seconds. QTime::addSecs would wrap to
    // midnight of the same day, so the day is moved on first.
    if (secs >= 86400) {
        secs -= 86400;
        ++dayShift;
    }
    return utc(kDayZero.addDays(dayShift), QTime(0, 0).addSecs(int(secs)));
}

// A scanner independent of the locale. The lambdas share the position i and move it forward, so
// the order of the calls is the grammar. The text must be used up to its end: "2004-3-5 9:30"
// gives 09:30:00 on that day, while any leftover character gives no date.
std::optional<QDateTime> parseDate(const QString &text)
{
    // yyyy SEP m SEP d [ (blank|T) h:m[:s] ], SEP one of "-", "/", "."; blanks
    // around the whole and around the separators of the date.
    const int n = int(text.size());
    int i = 0;
    auto blanks = [&] {
        while (i < n && text[i].isSpace())
            ++i;
    };
    auto number = [&](int minDigits, int maxDigits, int *out) {
        int v = 0, d = 0;
        while (i < n && d < maxDigits && text[i] >= u'0' && text[i] <= u'9') {
            v = v * 10 + (text[i].unicode() - u'0');
            ++i;
            ++d;
        }
        *out = v;
        // A further digit after maxDigits is a failure, so "20041-3-5" is refused and not read as
        // the year 2004 followed by a stray 1.
        return d >= minDigits && !(i < n && text[i] >= u'0' && text[i] <= u'9');
    };
    auto separator = [&] {
        blanks();
        // Each separator is tested on its own, so "2004-3/5" is accepted.
        if (i < n && (text[i] == u'-' || text[i] == u'/' || text[i] == u'.')) {
            ++i;
            blanks();
            return true;
        }
        return false;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    blanks();
    // The operators stop at the first failure, and each part starts where the one before it ended.
    if (!number(4, 4, &y) || !separator() || !number(1, 2, &mo) || !separator() || !number(1, 2, &d))
        return std::nullopt;
    bool timeGiven = false;
    if (i < n && (text[i] == u' ' || text[i] == u'T')) {
        // The position is remembered in case no digit follows. Trailing blanks are then accepted
        // by the code below, but a trailing "T" is left over and makes the text invalid.
        const int save = i;
        while (i < n && (text[i] == u' ' || text[i] == u'T'))
            ++i;
        if (i < n && text[i] >= u'0' && text[i] <= u'9') {
            // An hour needs its minutes: "2004-3-5 9" is no date. Seconds may be missing and count
            // as 0.
            if (!number(1, 2, &h) || i >= n || text[i] != u':')
                return std::nullopt;
            ++i;
            if (!number(1, 2, &mi))
                return std::nullopt;
            if (i < n && text[i] == u':') {
                ++i;
                if (!number(1, 2, &se))
                    return std::nullopt;
            }
            timeGiven = true;
        } else {
            i = save;
        }
    }
    blanks();
    if (i != n)
        return std::nullopt;
    // QDate does the calendar check, refusing 30 February and the year 0, which it does not have.
    const QDate date(y, mo, d);
    if (!date.isValid())
        return std::nullopt;
    QTime t(0, 0);
    if (timeGiven) {
        // An hour of 24 or a minute of 60 is refused here, as two digits alone would let them
        // through.
        t = QTime(h, mi, se);
        if (!t.isValid())
            return std::nullopt;
    }
    return utc(date, t);
}

// ---------------------------------------------------------------- to text

static char *twoDigits(char *p, int v)
{
    // Right for 0 to 99 only; callers must keep v in that range.
    p[0] = char('0' + v / 10);
    p[1] = char('0' + v % 10);
    return p + 2;
}

QString dateText(const QDate &d, const QTime &t)
{
    // Midnight is written as the bare date, and parseDate reads a bare date as midnight, so
    // nothing is lost on the way back.
    const bool withTime = !(t == QTime(0, 0) || !t.isValid());
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    // Years that do not fit four digits cannot be split into two pairs, so they take the slower
    // formatted route.
    if (y < 0 || y > 9999) {
        char buf[40];
        int n;
        if (!withTime)
            n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, day);
        else
            n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, day, t.hour(), t.minute(),
                              t.second());
        return QString::fromLatin1(buf, qMax(0, qMin(n, int(sizeof buf) - 1)));
    }
    // The common years, written digit by digit.
    char buf[20];
    // The longest text, "2004-03-05 09:30:00", has 19 characters. No terminator is written,
    // because the length is passed along at the end.
    char *p = twoDigits(buf, y / 100);
    p = twoDigits(p, y % 100);
    *p++ = '-';
    p = twoDigits(p, m);
    *p++ = '-';
    p = twoDigits(p, day);
    if (withTime) {
        *p++ = ' ';
        p = twoDigits(p, t.hour());
        *p++ = ':';
        p = twoDigits(p, t.minute());
        *p++ = ':';
        p = twoDigits(p, t.second());
    }
    return QString::fromLatin1(buf, int(p - buf));
}

// Text of a whole number, made in one piece.
static QString integerText(qint64 v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

// The digits of a number in scientific form (as to_chars writes it) laid
// out as "%g" lays them out: an exponent "E+20" / "E-7" from expLimit
// digits before the point on and below 1E-4; none when the form holds more
// than maxDigits digits.
static std::optional<QString> layoutDigits(const char *sci, const char *end, int maxDigits, int expLimit)
{
    // The exponent is the power of ten of the first digit, and it picks one of three layouts. No
    // result means that the caller must format the number another way.
    const char *p = sci;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[24];
    int nd = 0;
    for (; p < end && *p != 'e'; ++p) {
        if (*p == '.')
            continue;
        // The limit also protects the digits array: maxDigits must not exceed its 24 places.
        if (nd == maxDigits)
            return std::nullopt;   // more digits than allowed: rounded the long way
        digits[nd++] = *p;
    }
    // Infinity and NaN have no "e" and leave here.
    if (p == end || nd == 0)
        return std::nullopt;
    ++p;   // 'e'
    int exp = 0;
    // from_chars does not accept a plus sign, so it is stepped over.
    const auto e = std::from_chars(p + (*p == '+' ? 1 : 0), end, exp);
    if (e.ec != std::errc() || e.ptr != end)
        return std::nullopt;
    char out[48];
    int n = 0;
    if (negative)
        out[n++] = '-';
    // "1.5e-07" becomes "1.5E-7": the exponent is written without leading zeros.
    if (exp < -4 || exp >= expLimit) {
        out[n++] = digits[0];
        if (nd > 1) {
            out[n++] = '.';
            for (int i = 1; i < nd; ++i)
                out[n++] = digits[i];
        }
        out[n++] = 'E';
        out[n++] = exp < 0 ? '-' : '+';
        const auto x = std::to_chars(out + n, out + sizeof out, exp < 0 ? -exp : exp);
        n = int(x.ptr - out);
    } else if (exp >= 0) {
        // "1.25e+01" has exponent 1, so two digits precede the point: "12.5". When the digits run
        // out, zeros fill the places up to the point.
        for (int i = 0; i <= exp; ++i)
            out[n++] = i < nd ? digits[i] : '0';
        if (nd > exp + 1) {
            out[n++] = '.';
            for (int i = exp + 1; i < nd; ++i)
                out[n++] = digits[i];
        }
    } else {
        out[n++] = '0';
        out[n++] = '.';
        // "5e-03" gets two zeros after the point and becomes "0.005".
        for (int i = 0; i < -exp - 1; ++i)
            out[n++] = '0';
        for (int i = 0; i < nd; ++i)
            out[n++] = digits[i];
    }
    return QString::fromLatin1(out, n);
}

// The text of a double whose shortest exact form has at most 15 significant
// digits: those digits are then what rounding to 15 digits gives, so the
// text is laid out from them directly, as "%.15g" lays it out.
static std::optional<QString> shortDoubleText(double v)
{
    if (std::fabs(v) < std::numeric_limits<double>::min())
        return std::nullopt;   // subnormal: fewer exact digits than the rule needs
    char sci[40];
    const auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
    if (r.ec != std::errc())
        return std::nullopt;
    // The limit of 15 digits sends longer forms back to doubleText: 0.1 + 0.2 needs 17 digits and
    // is rounded there to "0.3".
    return layoutDigits(sci, r.ptr, 15, 15);
}

// A Single as text: its shortest decimal form that reads back as the same
// Single (0.1 as "0.1"), laid out as a double's text is, an exponent from
// eight digits before the point on.
static QString singleText(float v)
{
    if (v == 0)
        return QStringLiteral("0");
    // Whole numbers below the exponent limit skip the digit layout. NaN fails the comparison and
    // falls through to the last line.
    if (std::fabs(v) < 1e7f && v == std::trunc(v))
        return integerText(qint64(v));
    char sci[40];
    const auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
    // A Single needs at most nine digits to read back exactly, so the limit of ten refuses no
    // finite number.
    if (r.ec == std::errc())
        if (auto t = layoutDigits(sci, r.ptr, 10, 7))
            return *t;
    return QString::number(double(v), 'g', 9);
}

static QString doubleText(double v)
{
    if (v == 0)
        return QStringLiteral("0");
    // Below 1E15 a whole number has at most 15 digits and fits a qint64. 1E15 itself goes on and
    // is written "1E+15".
    if (std::fabs(v) < 1e15 && v == std::trunc(v))
        return integerText(qint64(v));
    if (auto quick = shortDoubleText(v))
        return *quick;
    // 15 significant digits, no trailing zeros; an exponent as "E+20".
    char buf[48];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    if (r.ec != std::errc())
        return QString::number(v, 'g', 15);
    char out[48];
    int n = 0;
    for (const char *p = buf; p < r.ptr; ++p) {
        if (*p == 'e') {
            out[n++] = 'E';
            ++p;
            out[n++] = *p;   // the sign
            ++p;
            // to_chars pads the exponent to two digits, so "e-07" must lose its zero to match
            // layoutDigits. The test on p + 1 keeps the last digit.
            while (p + 1 < r.ptr && *p == '0')
                ++p;
            for (; p < r.ptr; ++p)
                out[n++] = *p;
            break;
        }
        out[n++] = *p;
    }
    return QString::fromLatin1(out, n);
}

QString valueText(const QVariant &value, bool withTime)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.metaType().id()) {
    // The text is read in place, without going through a conversion of the variant.
    case QMetaType::QString: return *static_cast<const QString *>(value.constData());
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double: return doubleText(value.toDouble());
    case QMetaType::Float: return singleText(value.toFloat());
    case QMetaType::QDate: return dateText(value.toDate(), QTime(0, 0));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // Without withTime the time is replaced by midnight, which dateText leaves out.
        return dateText(dt.date(), withTime ? dt.time() : QTime(0, 0));
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt: return integerText(value.toLongLong());
    default: return value.toString();
    }
}

// ---------------------------------------------------------------- to field

bool numberFits(FieldType type, double v)
{
    // NaN fails each of these comparisons and so fits no type. The three integer types expect a
    // number already rounded: 255.4 would not fit a Byte. Types that hold no number answer false.
    switch (type) {
    case FieldType::Byte: return v >= 0.0 && v <= 255.0;
    case FieldType::Integer: return v >= -32768.0 && v <= 32767.0;
    case FieldType::Long: return v >= -2147483648.0 && v <= 2147483647.0;
    // The whole part of 2^63 / 10000, the largest amount a 64-bit count of ten-thousandths can
    // hold.
    case FieldType::Currency: return std::fabs(v) <= 922337203685477.0;
    case FieldType::Single: return std::fabs(v) <= double(std::numeric_limits<float>::max());
    case FieldType::Double: return std::isfinite(v);
    default: return false;
    }
}

static int codePointLength(const QString &s)
{
    int n = 0;
    for (int i = 0; i < s.size(); ++i) {
        // A surrogate pair counts as one character, so a character outside the basic plane uses
        // one place of a field's size. A lone surrogate counts as one too.
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

static std::optional<double> numberOf(const QVariant &v)
{
    switch (v.metaType().id()) {
    // True is -1, as in Access and Visual Basic, so True put into an Integer field is stored as
    // -1.
    case QMetaType::Bool: return v.toBool() ? -1.0 : 0.0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float: return v.toDouble();
    case QMetaType::QDate:
        return double(kDayZero.daysTo(v.toDate()));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // Days since day 0 plus the part of the day gone by: noon on 1 January 1900 is 2.5.
        return double(kDayZero.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    }
    case QMetaType::QString: return parseNumber(*static_cast<const QString *>(v.constData()));
    case QMetaType::QByteArray: return parseNumber(v.toString());
    default: return std::nullopt;
    }
}

// Gives the value in the form its field holds: an int for Byte, Integer and Long, a double for
// Currency, Single and Double, a UTC QDateTime for Date. Null passes for any type; whether the
// field requires a value is not checked here. Errors carry the field's name as their detail.
QVariant convertForField(const FieldDef &field, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    const QString &name = field.name;
    switch (field.type) {
    case FieldType::Text:
    case FieldType::Memo: {
        const QString s = valueText(value, true);
        const int size = field.size > 0 ? field.size : defaultSize(field.type);
        // A text that is too long is refused, not cut. The size 0 of a Memo is never compared.
        if (field.type == FieldType::Text && codePointLength(s) > size)
            throw Error(ErrFieldTooSmall, name);
        return s;
    }
    case FieldType::Boolean: {
        // Words are tried before numbers. "-1" matches none and becomes true through numberOf, "0"
        // becomes false, and a text that is neither word nor number is a conversion error.
        if (value.metaType().id() == QMetaType::QString) {
            const QString s = value.toString().trimmed();
            if (s.compare(u"True", Qt::CaseInsensitive) == 0 || s.compare(u"Yes", Qt::CaseInsensitive) == 0
                || s.compare(u"On", Qt::CaseInsensitive) == 0 || s == u"真" || s == u"是")
                return true;
            if (s.compare(u"False", Qt::CaseInsensitive) == 0 || s.compare(u"No", Qt::CaseInsensitive) == 0
                || s.compare(u"Off", Qt::CaseInsensitive) == 0 || s == u"假" || s == u"否")
                return false;
        }
        const auto n = numberOf(value);
        if (!n)
            throw Error(ErrConversion, name);
        return *n != 0.0;
    }
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long: {
        const auto n = numberOf(value);
        if (!n || std::isnan(*n))
            throw Error(ErrConversion, name);
        // Rounding comes before the range test: for an Integer 32767.4 becomes 32767 and fits,
        // while 32767.5 becomes 32768 and overflows. 2.5 gives 2 and 3.5 gives 4.
        const double r = std::nearbyint(*n);   // half to even in the default mode
        if (!numberFits(field.type, r))
            throw Error(ErrOverflow, name);
        return int(r);
    }
    case FieldType::Currency: {
        const auto n = numberOf(value);
        // Infinity counts as a conversion error here; for the other number types it passes the NaN
        // test and is reported as an overflow.
        if (!n || !std::isfinite(*n))
            throw Error(ErrConversion, name);
        if (!numberFits(FieldType::Currency, *n))
            throw Error(ErrOverflow, name);
        return roundToCurrency(*n);
    }
    case FieldType::Single: {
        const auto n = numberOf(value);
        if (!n || std::isnan(*n))
            throw Error(ErrConversion, name);
        if (!numberFits(FieldType::Single, *n))
            throw Error(ErrOverflow, name);
        // Narrowing to float and back drops the digits a Single cannot hold, so the value returned
        // is the one the field can really keep. The range test must come first, as too large a
        // double has no defined float value.
        return double(float(*n));
    }
    case FieldType::Double: {
        const auto n = numberOf(value);
        if (!n || std::isnan(*n))
            throw Error(ErrConversion, name);
        if (!numberFits(FieldType::Double, *n))
            throw Error(ErrOverflow, name);
        return *n;
    }
    case FieldType::Date: {
        const int id = value.metaType().id();
        if (id == QMetaType::QDateTime) {
            const QDateTime dt = value.toDateTime();
            // The date and time are taken as they read and marked as UTC; a zone in the value is
            // dropped without converting the time.
            return utc(dt.date(), dt.time());
        }
        if (id == QMetaType::QDate)
            return utc(value.toDate(), QTime(0, 0));
        if (id == QMetaType::QString) {
            // The date form is tried first, so "2004.3.5" is a date. A text like "38051" fails it
            // and is read below as a day number, 5 March 2004.
            if (auto d = parseDate(*static_cast<const QString *>(value.constData())))
                return *d;
        }
        // numberOf would turn a Boolean into -1 or 0, both valid day numbers, so it is kept out
        // and ends as a conversion error.
        if (id != QMetaType::Bool) {
            if (const auto n = numberOf(value))
                if (auto d = dateOfNumber(*n))
                    return *d;
        }
        throw Error(ErrConversion, name);
    }
    }
    throw Error(ErrConversion, name);
}

} // namespace dao
