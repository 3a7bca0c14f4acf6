// Lirvane: the workbook conversion program.
#include "conversion/shell/basMain.h"

#include "platform/win/translations.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // The application object must exist first: the translations are installed on it and widgets
    // cannot be built without it.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lirvane"));
    win::installChineseTranslations(app);
    return lirvane::Main(app);
}
