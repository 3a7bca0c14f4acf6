// Quarno: the detail-table structure editor.
#include "structure_editor/frmMain.h"

#include "platform/win/translations.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarno"));
    // The translations go in before the window is built, so that text looked up during its
    // construction already comes out translated.
    win::installChineseTranslations(app);
    quarno::frmMain window;
    window.show();
    return app.exec();
}
