/*
 * Pins down which texts parseNumber accepts and the exact double each one gives. A text that is no
 * number gives an empty optional, while one too large or too small for a double still counts as a
 * number.
 */
#include "platform/win/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using win::parseNumber;

TEST(Numbers, TextsReadTheOneWay)
{
    const double inf = std::numeric_limits<double>::infinity();
    // "12D2" reads D as an exponent mark, 12 times 10 to the power 2, so 1200. 200 nines lie
    // closest to the double 1e200.
    struct Case {
        QString text;
        std::optional<double> value;
    } cases[] = {
        {"1234", 1234.0},
        {"1,234", 1234.0},                 // group separators between digits
        {" -1,234,567.25 ", -1234567.25},
        {"12,34", 1234.0},                 // wherever they stand in the whole part
        {"+7", 7.0},
        {"5.", 5.0},
        {".5", 0.5},
        {"-.25", -0.25},
        {"1.5E3", 1500.0},
        {"1.5e-3", 0.0015},
        {"12D2", 1200.0},
        {"0.1", 0.1},
        {"0.30000000000000004", 0.30000000000000004},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1e-400", 0.0},
        {QString(200, u'9'), 1e200},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {",5", std::nullopt},
        {"1,", std::nullopt},
        {"1,,2", std::nullopt},
        {"1,234,", std::nullopt},
        {"1.2,3", std::nullopt},            // no separators in the fraction
        {"1 000", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"--1", std::nullopt},
        {"0x10", std::nullopt},
        {"12abc", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {QStringLiteral("１２"), std::nullopt},   // digits of other scripts are no digits here
        {"1,5", 15.0},                      // "," is never a decimal separator, whatever the locale
    };
    for (const auto &c : cases) {
        const auto v = parseNumber(c.text);
        // Stops at the first disagreement, so past this point v and c.value are both set or both
        // empty.
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text.toStdString();
        if (v) {
            // Compares exactly, without tolerance, so a result one rounding step off fails;
            // infinities compare equal to themselves.
            EXPECT_EQ(*v, *c.value) << c.text.toStdString();
        }
    }
}
