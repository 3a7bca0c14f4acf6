// Fuzz target: any bytes through the rich-text reader, then the writer, and
// the written text read back.
#include "platform/richedit/rich_document.h"

#include <QGuiApplication>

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
    return 0;
}
