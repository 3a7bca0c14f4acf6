#include "platform/win/numbers.h"

#include <charconv>
#include <cstdlib>
#include <string>

namespace win {

std::optional<double> parseNumber(QStringView text)
{
    const QStringView s = text.trimmed();
    const int n = s.size();
    int i = 0;
    // The number without group separators, for the standard reader; it is
    // never longer than the text, so a short one stays on the stack.
    char small[96];
    std::string large;
    char *out = small;
    if (size_t(n) >= sizeof small) {
        large.resize(size_t(n) + 1);
        out = large.data();
    }
    struct Plain {
        char *p;
        size_t len = 0;
        void operator+=(char c) { p[len++] = c; }
        char operator[](size_t i) const { return p[i]; }
        const char *data() const { return p; }
        size_t size() const { return len; }
    } plain{out};
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        if (s[i] == u'-')
            plain += '-';
        ++i;
    }
    int digits = 0;
    bool lastWasDigit = false;
    // The digits as a whole number while it stays exact in a double.
    constexpr quint64 kExact = quint64(1) << 53;
    quint64 whole = 0;
    bool exact = true;
    auto take = [&](QChar c) {
        whole = whole * 10 + quint64(c.unicode() - u'0');
        exact = exact && whole <= kExact;
    };
    // Whole part, with group separators between digits.
    while (i < n) {
        const QChar c = s[i];
        if (c >= u'0' && c <= u'9') {
            plain += char(c.unicode());
            ++digits;
            if (exact)
                take(c);
            lastWasDigit = true;
        } else if (c == u',' && lastWasDigit && i + 1 < n && s[i + 1] >= u'0' && s[i + 1] <= u'9') {
            lastWasDigit = false;
        } else {
            break;
        }
        ++i;
    }
    const int wholeDigits = digits;
    bool point = false;
    if (i < n && s[i] == u'.') {
        point = true;
        plain += '.';
        ++i;
        while (i < n && s[i] >= u'0' && s[i] <= u'9') {
            plain += char(s[i].unicode());
            ++digits;
            if (exact)
                take(s[i]);
            ++i;
        }
    }
    if (digits == 0)
        return std::nullopt;
    const int fractionDigits = digits - wholeDigits;
    if (i == n && exact && wholeDigits > 0 && (!point || fractionDigits > 0) && fractionDigits <= 22) {
        // Digits and a power of ten that are both exact in a double: one
        // division rounds correctly, as the full reader would.
        static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        const double v = double(whole) / kPow10[fractionDigits];
        return plain[0] == '-' ? -v : v;
    }
    if (i < n && (s[i] == u'e' || s[i] == u'E' || s[i] == u'd' || s[i] == u'D')) {
        plain += 'e';
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-')) {
            plain += char(s[i].unicode());
            ++i;
        }
        int expDigits = 0;
        while (i < n && s[i] >= u'0' && s[i] <= u'9') {
            plain += char(s[i].unicode());
            ++expDigits;
            ++i;
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    double v = 0;
    const char *first = plain.data();
    if (*first == '-')
        ++first;   // from_chars takes no "+" and we strip the sign ourselves
    const auto r = std::from_chars(first, plain.data() + plain.size(), v);
    if (r.ec == std::errc::result_out_of_range)
        v = std::strtod(first, nullptr);   // huge: infinity; tiny: 0
    else if (r.ec != std::errc() || r.ptr != plain.data() + plain.size())
        return std::nullopt;
    return plain[0] == '-' ? -v : v;
}

} // namespace win
