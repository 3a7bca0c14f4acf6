#include "platform/win/codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace win {

namespace {

// GBK width of one code point: ASCII one byte, anything GBK holds two or
// four (GB18030's four-byte forms are not GBK), anything else one.
int gbkWidth(char32_t cp)
{
    if (cp < 0x80)
        return 1;
    QStringEncoder enc("GBK");
    const QByteArray b = enc.encode(QString::fromUcs4(&cp, 1));
    if (enc.hasError() || b.isEmpty())
        return 1; // the codec writes one '?' for it
    return int(b.size());
}

} // namespace

QByteArray toGbk(const QString &text)
{
    QStringEncoder enc("GBK");
    if (!enc.isValid())
        return text.toLatin1();
    return enc.encode(text);
}

QString fromGbk(const QByteArray &bytes)
{
    return fromGbk(bytes.constData(), bytes.size());
}

QString fromGbk(const char *bytes, qsizetype length)
{
    QStringDecoder dec("GBK", QStringConverter::Flag::Stateless);
    if (!dec.isValid())
        return QString::fromLatin1(bytes, length);
    return dec.decode(QByteArrayView(bytes, length));
}

qsizetype gbkByteLength(const QString &text)
{
    // A character GBK cannot hold is written as one '?', so the encoded
    // size already counts it as 1.
    return toGbk(text).size();
}

QString cutToGbkBytes(const QString &text, qsizetype maxBytes)
{
    if (maxBytes <= 0)
        return QString();
    qsizetype used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        char32_t cp = text.at(i).unicode();
        qsizetype units = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            units = 2;
        }
        const int w = gbkWidth(cp);
        if (used + w > maxBytes)
            break;
        used += w;
        i += units;
    }
    return text.left(i);
}

bool gbkCanEncode(const QString &text)
{
    QStringEncoder enc("GBK");
    const QByteArray encoded = enc.encode(text);
    Q_UNUSED(encoded);
    return !enc.hasError();
}

} // namespace win
