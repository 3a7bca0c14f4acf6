// The generated template of the benchmarks: about targetBytes of GBK rich
// text, one paragraph per marker (grey and protected), with centred,
// justified and bold text around them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

#include <cstdio>
#include <functional>

namespace bench {

// Text as a word processor writes it for GBK: every byte beyond ASCII as \'xx.
inline QByteArray gbkEscaped(const QString &s)
{
    QByteArray out;
    const QByteArray g = QStringEncoder("GBK").encode(s);
    for (unsigned char c : g) {
        if (c < 0x80) {
            out += char(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\'%02x", c);
            out += buf;
        }
    }
    return out;
}

// markerName(i) names the variable of the i-th marker.
inline QByteArray makeMarkerTemplate(int markers, qsizetype targetBytes, const std::function<QString(int)> &markerName)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 " +
                     gbkEscaped(QStringLiteral("宋体")) + ";}{\\f1\\fnil\\fcharset134 " +
                     gbkEscaped(QStringLiteral("黑体")) +
                     ";}}\r\n{\\colortbl ;\\red128\\green128\\blue128;\\red255\\green0\\blue0;}\r\n\\viewkind4\\uc1";
    const QByteArray sentence =
        gbkEscaped(QStringLiteral("本次资产评估采用成本法与收益法，评估基准日为二零二六年十二月三十一日，评估结论如下所述。"));
    const qsizetype per = targetBytes / markers;
    for (int i = 0; i < markers; ++i) {
        QByteArray para = "\\pard";
        para += (i % 7 == 0) ? "\\qc" : (i % 5 == 0 ? "\\qj\\li420" : "");
        para += "\\f0\\fs21 ";
        para += gbkEscaped(QStringLiteral("第%1项：").arg(i));
        para += "\\cf1\\protect  \\{_" + gbkEscaped(markerName(i)) + "_\\} \\cf0\\protect0 ";
        bool bold = false;
        while (para.size() < per - 16) {
            para += sentence;
            para += bold ? "\\b0 " : "\\b ";
            bold = !bold;
            para += "Latin text, 12.5%; ";
        }
        if (bold)
            para += "\\b0";
        para += "\\par\r\n";
        rtf += para;
    }
    rtf += "}\r\n";
    return rtf;
}

} // namespace bench
