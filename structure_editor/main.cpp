// Quarno: the detail-table structure editor.
#include "structure_editor/frmMain.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarno"));
    quarno::frmMain window;
    window.show();
    return app.exec();
}
