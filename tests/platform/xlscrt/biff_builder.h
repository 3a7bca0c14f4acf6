// Builds raw BIFF record streams for reader tests and the fuzz seed corpus.
#pragma once

#include "platform/win/codepage.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>

namespace xlstest {

inline QByteArray le16(unsigned v)
{
    QByteArray b(2, '\0');
    b[0] = char(v & 0xFF);
    b[1] = char((v >> 8) & 0xFF);
    return b;
}
inline QByteArray le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
inline QByteArray f64(double v)
{
    QByteArray b(8, '\0');
    std::memcpy(b.data(), &v, 8);
    return b;
}
inline QByteArray u8(unsigned v) { return QByteArray(1, char(v & 0xFF)); }
inline QByteArray record(unsigned id, const QByteArray &data) { return le16(id) + le16(unsigned(data.size())) + data; }
inline QByteArray cellHead(unsigned row, unsigned col, unsigned xf) { return le16(row) + le16(col) + le16(xf); }

// A BIFF5 workbook stream (code page 936, 1904 dates) with two sheets:
// "数据" with a GBK label, numbers in every encoding, a boolean, an error,
// formulas (a reference with a text result, a sum) and formats; "Sheet2"
// with one label. Sheet offsets are filled in.
inline QByteArray biff5Stream()
{
    auto font5 = [](unsigned height, bool bold, const QByteArray &name) {
        return record(0x31, le16(height) + le16(bold ? 1 : 0) + le16(0x7FFF) + le16(bold ? 700 : 400) + le16(0) + u8(0) + u8(0)
                                + u8(134) + u8(0) + u8(unsigned(name.size())) + name);
    };
    auto xf5 = [](unsigned font, unsigned fmt, bool style, unsigned alc, uint32_t a, uint32_t b) {
        return record(0xE0, le16(font) + le16(fmt) + le16(style ? 0xFFF5 : 0x0001) + u8(alc) + u8(style ? 0 : 0xF8)
                                + le32(a) + le32(b));
    };
    QByteArray g;
    g += record(0x0809, le16(0x0500) + le16(0x0005) + le16(0x0DBB) + le16(0x07CC));
    g += record(0x42, le16(936));
    g += record(0x22, le16(1));
    for (int i = 0; i < 4; ++i)
        g += font5(200, false, "Arial");
    g += font5(360, true, win::toGbk(QStringLiteral("宋体")));            // index 5
    g += record(0x41E, le16(164) + u8(5) + QByteArray("0.000"));
    const uint32_t noBorderA = 64 | (65u << 7); // pattern colours, no borders
    for (int i = 0; i < 15; ++i)
        g += xf5(0, 0, true, 0x20, noBorderA, 0);
    g += xf5(0, 0, false, 0x20, noBorderA, 0);                            // 15
    // 16: font 5, "0.000", centred and wrapped, vertical centre, hair (7) top border
    g += xf5(5, 164, false, 0x02 | 0x08 | 0x10, noBorderA, 7u | (8u << 9));
    const qsizetype sheet1At = g.size() + 4;
    const QByteArray name1 = win::toGbk(QStringLiteral("数据"));
    g += record(0x85, le32(0) + u8(0) + u8(0) + u8(unsigned(name1.size())) + name1);
    const qsizetype sheet2At = g.size() + 4;
    g += record(0x85, le32(0) + u8(0) + u8(0) + u8(6) + QByteArray("Sheet2"));
    g += record(0x0A, QByteArray());

    QByteArray s1;
    s1 += record(0x0809, le16(0x0500) + le16(0x0010) + le16(0x0DBB) + le16(0x07CC));
    s1 += record(0x26, f64(1.0));
    s1 += record(0x7D, le16(0) + le16(0) + le16(20 * 256) + le16(15) + le16(0) + le16(0));
    s1 += record(0x208, le16(0) + le16(0) + le16(5) + le16(600) + le16(0) + le16(0) + le16(0x140) + le16(15));
    const QByteArray label = win::toGbk(QStringLiteral("项目名称:测试"));
    s1 += record(0x204, cellHead(0, 0, 16) + le16(unsigned(label.size())) + label);
    s1 += record(0x203, cellHead(0, 1, 15) + f64(12.5));
    s1 += record(0x27E, cellHead(0, 2, 15) + le32((100u << 2) | 2));
    s1 += record(0x205, cellHead(0, 3, 15) + u8(1) + u8(0));
    s1 += record(0x205, cellHead(0, 4, 15) + u8(0x07) + u8(1));
    // MULRK on row 2: 1.23 (integer scaled by 100), -7 (integer), 0.5 (float)
    uint64_t half;
    const double h = 0.5;
    std::memcpy(&half, &h, 8);
    s1 += record(0xBD, le16(1) + le16(0) + le16(15) + le32((123u << 2) | 3) + le16(15) + le32((uint32_t(-7) << 2) | 2)
                           + le16(15) + le32(uint32_t(half >> 32)) + le16(2));
    // A3 =A1 with an old text result in a STRING record; B3 =SUM(B1:C1)
    s1 += record(0x06, cellHead(2, 0, 15) + u8(0) + QByteArray(5, '\0') + le16(0xFFFF) + le16(0) + le32(0) + le16(4)
                           + u8(0x44) + le16(0xC000) + u8(0));
    s1 += record(0x207, le16(6) + QByteArray("cached")); // as last computed; never recomputed on reading
    s1 += record(0x06, cellHead(2, 1, 15) + f64(112.5) + le16(0) + le32(0) + le16(11) + u8(0x25) + le16(0xC000)
                           + le16(0xC000) + u8(1) + u8(2) + u8(0x22) + u8(1) + le16(4));
    s1 += record(0x201, cellHead(2, 3, 16));
    s1 += record(0x0A, QByteArray());

    QByteArray s2;
    s2 += record(0x0809, le16(0x0500) + le16(0x0010) + le16(0x0DBB) + le16(0x07CC));
    s2 += record(0x204, cellHead(0, 0, 15) + le16(1) + QByteArray("x"));
    s2 += record(0x0A, QByteArray());

    QByteArray all = g + s1 + s2;
    const uint32_t o1 = uint32_t(g.size()), o2 = uint32_t(g.size() + s1.size());
    all.replace(sheet1At, 4, le32(o1));
    all.replace(sheet2At, 4, le32(o2));
    return all;
}

} // namespace xlstest

namespace xlstest {

// BIFF8 records for reader fixtures.
inline QByteArray bof8(unsigned type) { return record(0x0809, le16(0x0600) + le16(type) + le16(0x0DBB) + le16(0x07CC) + le32(0) + le32(0x206)); }
inline QByteArray eof() { return record(0x0A, QByteArray()); }
// A BIFF8 string with a 16-bit length, in 16-bit characters.
inline QByteArray wide16(const QString &s)
{
    QByteArray b = le16(unsigned(s.size())) + u8(1);
    for (QChar c : s)
        b += le16(c.unicode());
    return b;
}
inline QByteArray font8(unsigned height, bool bold, const QByteArray &name)
{
    return record(0x31, le16(height) + le16(0) + le16(0x7FFF) + le16(bold ? 700 : 400) + le16(0) + u8(0) + u8(0) + u8(0)
                            + u8(0) + u8(unsigned(name.size())) + u8(0) + name);
}
inline QByteArray xf8(unsigned font, unsigned fmt, bool style)
{
    return record(0xE0, le16(font) + le16(fmt) + le16(style ? 0xFFF5 : 0x0001) + u8(0x20) + u8(0) + u8(0)
                            + u8(style ? 0 : 0xF8) + le16(0) + le16(0) + le32(0) + le16(64 | (65 << 7)));
}

// A BIFF8 workbook stream put together from its parts: the global records
// (fonts 0-3 and 5 Arial, 6 "Courier" bold, number format 164 "0.0%", cell
// format 15), the sheet list, the records after it (links, names, strings),
// and each sheet's part from its BOF to its EOF. Sheet offsets are filled in.
struct Biff8Book {
    struct Part {
        QString name;
        unsigned type = 0; // 0 worksheet or dialog, 1 macro sheet, 2 chart
        QByteArray records;
    };
    QByteArray afterSheetList;
    std::vector<Part> sheets;

    QByteArray stream() const
    {
        QByteArray g = bof8(0x0005) + record(0x42, le16(1200));
        for (int i = 0; i < 4; ++i)
            g += font8(200, false, "Arial");
        g += font8(200, false, "Arial");
        g += font8(240, true, "Courier");
        g += record(0x41E, le16(164) + le16(4) + u8(0) + QByteArray("0.0%"));
        for (int i = 0; i < 15; ++i)
            g += xf8(0, 0, true);
        g += xf8(0, 0, false);
        std::vector<qsizetype> at;
        for (const Part &p : sheets) {
            at.push_back(g.size() + 4);
            g += record(0x85, le32(0) + u8(0) + u8(p.type) + u8(unsigned(p.name.size())) + u8(1)
                                  + wide16(p.name).mid(3));
        }
        g += afterSheetList + eof();
        QByteArray all = g;
        for (size_t i = 0; i < sheets.size(); ++i) {
            all.replace(at[i], 4, le32(uint32_t(all.size())));
            all += sheets[i].records;
        }
        return all;
    }
};

} // namespace xlstest
