// Loads and saves a 2 MB template holding 1,000 markers, finds every marker
// and replaces every marker as report production does: through the
// document's find and selection one at a time, through its replace-all, and,
// for comparison, in a plain string loop over the same text. Last line:
//   load_mb_per_s=N save_mb_per_s=N find_all_ms=N peak_rss_mb=N
//   replace_all_ms=N string_loop_ms=N
#include "bench/marker_template.h"
#include "bench/peak_rss.h"

#include "platform/richedit/rich_document.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kMarkers = 1000;
constexpr qsizetype kTargetBytes = 2 * 1024 * 1024;

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QByteArray rtf =
        bench::makeMarkerTemplate(kMarkers, kTargetBytes, [](int i) { return QStringLiteral("变量%1").arg(i); });
    const double mb = rtf.size() / (1024.0 * 1024.0);
    std::vector<double> loads, saves, finds;
    QByteArray saved;
    int found = 0;
    for (int round = 0; round < 3; ++round) {
        richedit::RichDocument doc;
        QElapsedTimer t;
        t.start();
        if (!doc.loadRtf(rtf)) {
            std::fprintf(stderr, "load failed\n");
            return 1;
        }
        loads.push_back(t.nsecsElapsed() / 1e9);

        t.restart();
        saved = doc.textRtf();
        saves.push_back(t.nsecsElapsed() / 1e9);

        t.restart();
        found = 0;
        for (int i = 0; i < kMarkers; ++i) {
            const QString marker = QStringLiteral(" {_变量%1_} ").arg(i);
            if (doc.find(marker, 0, -1, richedit::FindMatchCase) >= 0)
                ++found;
        }
        finds.push_back(t.nsecsElapsed() / 1e6);
    }
    // Report production over the same template: every marker found, its
    // protection and colour switched off and the marker replaced by a value.
    double produceMs = 0;
    {
        richedit::RichDocument doc;
        doc.loadRtf(rtf);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kMarkers; ++i) {
            const QString marker = QStringLiteral(" {_变量%1_} ").arg(i);
            int h = doc.find(marker, 0, -1, richedit::FindMatchCase);
            while (h >= 0) {
                doc.setSelProtected(false);
                doc.setSelColor(richedit::CharColor::of(0, 0, 0));
                doc.setSelText(QStringLiteral("值%1").arg(i));
                h = doc.find(marker, h, -1, richedit::FindMatchCase);
            }
        }
        produceMs = t.nsecsElapsed() / 1e6;
    }
    // The same through replace-all, and a plain string loop over the text:
    // each marker searched from the start, every hit replaced and the
    // search going on after the value.
    std::vector<double> replaces, loops;
    QString replacedText;
    bool same = true;
    for (int round = 0; round < 3; ++round) {
        richedit::RichDocument doc;
        doc.loadRtf(rtf);
        QString text = doc.text();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kMarkers; ++i)
            doc.replaceAll(QStringLiteral(" {_变量%1_} ").arg(i), QStringLiteral("值%1").arg(i),
                           richedit::FindMatchCase, 0, true, richedit::CharColor::of(0, 0, 0));
        replaces.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        for (int i = 0; i < kMarkers; ++i) {
            const QString marker = QStringLiteral(" {_变量%1_} ").arg(i);
            const QString value = QStringLiteral("值%1").arg(i);
            qsizetype h = text.indexOf(marker, 0, Qt::CaseSensitive);
            while (h >= 0) {
                text.replace(h, marker.size(), value);
                h = text.indexOf(marker, h + value.size(), Qt::CaseSensitive);
            }
        }
        loops.push_back(t.nsecsElapsed() / 1e6);
        same = same && doc.text() == text;
    }
    std::sort(replaces.begin(), replaces.end());
    std::sort(loops.begin(), loops.end());
    std::sort(loads.begin(), loads.end());
    std::sort(saves.begin(), saves.end());
    std::sort(finds.begin(), finds.end());
    const double savedMb = saved.size() / (1024.0 * 1024.0);
    std::printf("template %.2f MB, saved %.2f MB, markers found %d of %d, all replaced in %.1f ms\n", mb, savedMb,
                found, kMarkers, produceMs);
    if (!same)
        std::fprintf(stderr, "replace-all and the string loop disagree\n");
    std::printf("load_mb_per_s=%.1f save_mb_per_s=%.1f find_all_ms=%.1f peak_rss_mb=%.1f replace_all_ms=%.1f "
                "string_loop_ms=%.1f\n",
                mb / loads[1], savedMb / saves[1], finds[1], bench::peakRssMb(), replaces[1], loops[1]);
    return found == kMarkers && same ? 0 : 1;
}
