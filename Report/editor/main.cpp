// Raxo: the report template editor.
#include "Report/editor/basProduce.h"
#include "Report/editor/RaxoProgram.h"

#include "platform/win/translations.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Raxo"));
    win::installChineseTranslations(app);
    raxo::SetProgramFolder(QCoreApplication::applicationDirPath());
    const auto window = raxo::MakeMainWindow();
    // Every other window of the program shows the main window's icon.
    QApplication::setWindowIcon(window->windowIcon());
    window->showMaximized();
    return app.exec();
}
