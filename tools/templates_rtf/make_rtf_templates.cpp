// nusk_make_rtf_templates <folder>
//   Writes a few small report templates (rich text in the GBK code page, with
//   reference-variable markers) into the folder. A template already there is
//   kept as it is: the user may have changed it.
#include "platform/richedit/rich_document.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

// One paragraph of a template: text with markers written as {name}.
struct Line {
    // UTF-8 bytes, decoded in write(). The braces only delimit a marker's name and don't reach the
    // document themselves.
    const char *text;
    // Entries that give only the text stay body paragraphs.
    bool title = false;
};

struct Template {
    const char *fileName;
    std::vector<Line> lines;
};

const std::vector<Template> &templates()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<Template> list{
        {"资产评估报告书.rtf",
         {{"资产评估报告书", true},
          {"{委托方}："},
          {"受贵单位委托，我们对{项目名称}所涉及的资产进行了评估，评估基准日为{评估基准日年}年{评估基准日月}月{评估基准日日}日。"},
          {"评估结果：流动资产账面价值{流动资产账面价值}元，评估价值{流动资产评估价值}元；资产总计评估价值{资产总计评估价值}元。"},
          {"评估机构：{评估机构}"}}},
        {"评估结果汇总表说明.rtf",
         {{"评估结果汇总表说明", true},
          {"项目名称：{项目名称}"},
          {"评估基准日：{评估基准日年}年{评估基准日月}月{评估基准日日}日"},
          {"流动资产账面价值{流动资产账面价值}元，评估价值{流动资产评估价值}元，其中货币资金评估价值{货币资金评估价值}元。"}}},
        {"评估业务约定书.rtf",
         {{"资产评估业务约定书", true},
          {"委托方：{委托方}"},
          {"受托方：{评估机构}"},
          {"双方就{项目名称}的资产评估事项约定如下。"}}},
    };
    return list;
}

// Builds the document in memory and saves it last, so a marker that can't be inserted returns
// false before anything is written to path.
bool write(const Template &t, const QString &path)
{
    richedit::RichDocument doc;
    QFont base(QStringLiteral("宋体"));
    base.setPointSizeF(10.5);
    doc.setBaseFont(base);
    for (const Line &line : t.lines) {
        // Kept so that the whole paragraph, markers included, can be selected and formatted once
        // its text is in.
        const int paragraphStart = doc.length();
        doc.setSelStart(paragraphStart);
        const QString text = QString::fromUtf8(line.text);
        qsizetype at = 0;
        while (at < text.size()) {
            // With "受托方：{评估机构}", open is 4 and close is 9: the four characters before the brace go
            // in as text, mid(5, 4) names the marker, and at becomes 10, the text's size, which
            // ends the loop.
            const qsizetype open = text.indexOf(u'{', at);
            const qsizetype close = open < 0 ? -1 : text.indexOf(u'}', open);
            // No complete marker is left: the rest goes in as plain text, including a brace that
            // is never closed.
            if (open < 0 || close < 0) {
                doc.setSelText(text.mid(at));
                break;
            }
            if (open > at)
                doc.setSelText(text.mid(at, open - at));
            if (doc.insertMarker(text.mid(open + 1, close - open - 1)) != richedit::MarkerResult::Done)
                return false;
            // Moves past whatever is selected after the insertion, so the next setSelText adds to
            // the marker instead of replacing it.
            doc.setSelStart(doc.selStart() + doc.selLength());
            at = close + 1;
        }
        // Each paragraph gets its own format, not the one of the paragraph before.
        doc.select(paragraphStart, doc.selStart() - paragraphStart);
        doc.setSelBold(line.title);
        doc.setSelFontSize(line.title ? 16 : 10.5);
        doc.setSelAlignment(line.title ? richedit::Alignment::Center : richedit::Alignment::Left);
        // Drops the selection first, otherwise the line break would replace the paragraph just
        // formatted.
        doc.setSelStart(doc.selStart() + doc.selLength());
        doc.setSelText(QStringLiteral("\n"));
    }
    QString error;
    if (!doc.saveFile(path, &error)) {
        std::fprintf(stderr, "nusk_make_rtf_templates: %s: %s\n", path.toLocal8Bit().constData(),
                     error.toLocal8Bit().constData());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, which picks its platform plugin when constructed.
    // "offscreen" needs no display; a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: nusk_make_rtf_templates <folder>\n");
        return 2;
    }
    QDir folder(args[0]);
    // "." stands for the folder itself; missing parents are made too, and an existing folder
    // counts as success.
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "nusk_make_rtf_templates: cannot make %s\n", args[0].toLocal8Bit().constData());
        return 1;
    }
    int failures = 0;
    for (const Template &t : templates()) {
        const QString path = folder.filePath(QString::fromUtf8(t.fileName));
        if (QFileInfo::exists(path))
            continue;
        // A failed template doesn't stop the others; it only turns the exit code to 1.
        if (!write(t, path))
            ++failures;
    }
    return failures ? 1 : 0;
}
