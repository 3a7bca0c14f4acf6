// Fuzz target: any bytes through the rich-text reader, then the writer, and
// the written text read back.
#include "platform/richedit/rich_document.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QGuiApplication *app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "richedit_rtf_fuzz";
        static char *argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    Q_UNUSED(app);
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    richedit::RichDocument doc;
    if (!doc.loadRtf(bytes))
        return 0;
    const QByteArray once = doc.textRtf();
    richedit::RichDocument again;
    if (!again.loadRtf(once))
        __builtin_trap(); // what the writer writes must read back
    if (again.textRtf() != once || again.text() != doc.text())
        __builtin_trap(); // and saving it again must give the same bytes
    doc.select(0, doc.length());
    (void)doc.selRtf();
    (void)doc.find(QStringLiteral("{_"), 0, -1, richedit::FindWholeWord);

    // A few edits steered by the input's first bytes: the rule must hold and
    // nothing may crash, whatever was loaded.
    const int n = doc.length();
    for (size_t k = 0; k + 2 < std::min<size_t>(size, 24); k += 3) {
        const int start = n ? data[k] % (n + 1) : 0;
        const int length = n ? data[k + 1] % (n + 1 - start + 1) : 0;
        doc.select(start, length);
        const QByteArray piece = doc.selRtf();
        const bool allowed = doc.canEdit(doc.selStart(), doc.selLength());
        switch (data[k + 2] % 6) {
        case 0:
            if (doc.setSelText(QStringLiteral("x\ny")) != allowed)
                __builtin_trap();
            break;
        case 1:
            if (doc.setSelRtf(piece) != allowed)
                __builtin_trap();
            break;
        case 2: doc.setSelProtected(data[k] & 1); break;
        case 3: (void)doc.setSelBold(true); break;
        case 4: (void)doc.selFontName(); (void)doc.selAlignment(); (void)doc.selColor(); break;
        case 5: (void)doc.undo(); break;
        }
    }
    return 0;
}
