/*
 * Turns 8-bit text into UTF-16 by code page and gives the GBK form of single characters. GBK goes
 * through two tables that are filled from Qt's converter on first use and then shared by decoding
 * and encoding; other code pages get a converter by name for each call. A font's character set can
 * first be mapped to a code page, where 0 leaves the choice to the caller. Bytes that cannot be
 * read become replacement characters, so decoding has no error result.
 */
#include "platform/richedit/codepages.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <memory>
#include <vector>

namespace richedit::codepage {

namespace {

// Lead bytes 0x81-0xFE, trail bytes 0x40-0xFE.
constexpr int kLeadCount = 0xFE - 0x81 + 1;
constexpr int kTrailCount = 0xFE - 0x40 + 1;

// decode is one flat array with a row of 191 trail bytes for each lead byte. For the bytes B0 A1
// the index is (0xB0 - 0x81) * 191 + (0xA1 - 0x40) = 47 * 191 + 97 = 9074.
struct GbkTables {
    std::vector<char16_t> decode;  // [lead][trail] -> char, 0 when none
    std::vector<std::uint16_t> encode; // [char] -> form, 0 when none
    char16_t single80 = 0;         // the one-byte 0x80 of code page 936

    GbkTables() : decode(kLeadCount * kTrailCount, 0), encode(0x10000, 0)
    {
        QStringDecoder dec("GBK", QStringConverter::Flag::Stateless);
        // Without a GBK converter the tables stay zero: pairs then decode to U+FFFD, and gbkForm
        // gives 0 for everything from 0x80 up.
        if (!dec.isValid())
            return;
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F)
                    continue;
                const char pair[2] = {char(lead), char(trail)};
                const QString s = dec.decode(QByteArrayView(pair, 2));
                // A pair that failed must leave nothing behind that would change how the next one
                // reads.
                dec.resetState();
                // A bad pair may come back as an error mark plus an ASCII character; the tests for
                // one unit of at least 0x80 keep such results out of both tables.
                if (s.size() == 1 && s.at(0) != QChar::ReplacementCharacter && s.at(0).unicode() >= 0x80) {
                    decode[(lead - 0x81) * kTrailCount + (trail - 0x40)] = s.at(0).unicode();
                    // Where several pairs decode to the same character, the first one met, which
                    // is the lowest, stays its form.
                    if (encode[s.at(0).unicode()] == 0)
                        encode[s.at(0).unicode()] = std::uint16_t((lead << 8) | trail);
                }
            }
        }
        const char b80 = char(0x80);
        const QString e = dec.decode(QByteArrayView(&b80, 1));
        if (e.size() == 1 && e.at(0) != QChar::ReplacementCharacter && e.at(0).unicode() >= 0x80) {
            single80 = e.at(0).unicode();
            encode[single80] = 0x80;
        }
        for (int c = 0; c < 0x80; ++c)
            encode[c] = std::uint16_t(c);
    }
};

const GbkTables &gbk()
{
    static const GbkTables tables;
    return tables;
}

// The output never has more units than the input has bytes, so one reserve is enough. A bad pair
// with an ASCII second byte loses just its lead byte: 81 30 gives U+FFFD and then "0".
QString decodeGbk(const char *data, qsizetype size)
{
    const GbkTables &t = gbk();
    QString out;
    out.reserve(size);
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char b = static_cast<unsigned char>(data[i]);
        if (b < 0x80) {
            out.append(QChar(b));
        } else if (b == 0x80) {
            out.append(t.single80 ? QChar(t.single80) : QChar(QChar::ReplacementCharacter));
        } else if (b == 0xFF || i + 1 >= size) {
            out.append(QChar(QChar::ReplacementCharacter));
        } else {
            const unsigned char trail = static_cast<unsigned char>(data[i + 1]);
            char16_t c = 0;
            // The range test keeps the index within the lead byte's row.
            if (trail >= 0x40 && trail <= 0xFE)
                c = t.decode[(b - 0x81) * kTrailCount + (trail - 0x40)];
            if (c) {
                out.append(QChar(c));
                ++i;
            } else {
                out.append(QChar(QChar::ReplacementCharacter));
                // an ASCII trail byte stays a character of its own
                if (trail >= 0x80)
                    ++i;
            }
        }
    }
    return out;
}

const char *codecName(int codePage)
{
    switch (codePage) {
    case 874: return "windows-874";
    case 932: return "Shift_JIS";
    case 949: return "windows-949";
    case 950: return "Big5";
    case 1250: return "windows-1250";
    case 1251: return "windows-1251";
    case 1252: return "windows-1252";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    case 437: return "IBM437";
    case 850: return "IBM850";
    case 10000: return "macintosh";
    default: return nullptr;
    }
}

// The converter of a code page: the names above, else the converter's own
// name for it; empty when there is none.
QByteArray converterName(int codePage)
{
    // A name from the list is returned without a trial; the forms below are tried in order and the
    // first that works is taken.
    if (const char *n = codecName(codePage))
        return n;
    if (codePage <= 0 || codePage == Gbk)
        return QByteArray();
    for (const char *form : {"windows-%1", "cp%1", "ibm-%1"}) {
        const QByteArray name = QString::fromLatin1(form).arg(codePage).toLatin1();
        QStringDecoder dec(name.constData());
        // RTF is ASCII: a code page that reads ASCII otherwise (EBCDIC) is none
        // a file can be written in
        if (dec.isValid() && dec.decode(QByteArrayView(" @AZaz09;{}\\")) == u" @AZaz09;{}\\"_qs)
            return name;
    }
    return QByteArray();
}

} // namespace

int forCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;
    case 2: return 1252; // symbol fonts: one byte per character (a GBK reading would pair them)
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 77: return 10000; // Mac Roman
    case 255: return 850;  // OEM
    default: return 0;
    }
}

bool isLeadByte(int codePage, unsigned char byte)
{
    switch (codePage) {
    // The gap from 0xA0 to 0xDF holds the half-width katakana, which are single bytes in
    // Shift_JIS.
    case 932: return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950: return byte >= 0x81 && byte <= 0xFE;
    default: return false; // every other code page reads one byte per character
    }
}

QString decode(int codePage, const char *data, qsizetype size)
{
    if (size <= 0)
        return QString();
    if (codePage == Gbk)
        return decodeGbk(data, size);
    const QByteArray name = converterName(codePage);
    // Stateless makes each call stand alone, so a lead byte at the end is not kept for the next
    // call. name has to outlive the constructor call, which gets a bare pointer into it.
    QStringDecoder dec(name.isEmpty() ? "windows-1252" : name.constData(), QStringConverter::Flag::Stateless);
    if (!dec.isValid())
        return QString::fromLatin1(data, size);
    return dec.decode(QByteArrayView(data, size));
}

std::uint16_t gbkForm(char16_t c)
{
    // ASCII is answered without the tables, so it also works when no GBK converter exists.
    if (c < 0x80)
        return c;
    return gbk().encode[c];
}

} // namespace richedit::codepage
