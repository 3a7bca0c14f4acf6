/*
 * Supplies the texts, geometry and version for a generic about window and adds stacking and
 * first-show placement. The constructor hands the complete description to the base class, which
 * must have built the window before the rule lines can be restacked.
 */
#include "conversion/shell/frmAbout.h"

#include "conversion/shell/basMisc.h"

#include <QApplication>
#include <QFrame>

#ifndef LIRVANE_VERSION_MAJOR
// Used when the build defines no version; with all three defaults the title ends in "0.00".
#define LIRVANE_VERSION_MAJOR 0
#endif
#ifndef LIRVANE_VERSION_MINOR
#define LIRVANE_VERSION_MINOR 0
#endif
#ifndef LIRVANE_VERSION_PATCH
#define LIRVANE_VERSION_PATCH 0
#endif

namespace lirvane {

namespace {

win::AboutDescription description()
{
    // Measurements are in twips, 1440 to the inch. At 96 dpi 15 twips make one pixel, so the
    // window is 382 by 256 pixels and the icon 32 by 32.
    return {
        .program = QStringLiteral("Lirvane"),
        .sizeTwips = QSize(5730, 3840),
        .icon = QApplication::windowIcon(),
        .iconTwips = QRect(240, 240, 480, 480),
        .title = {AboutTitle(LIRVANE_VERSION_MAJOR, LIRVANE_VERSION_MINOR, LIRVANE_VERSION_PATCH),
                  QRect(1050, 240, 4245, 480)},
        .titleScale = 1.3,
        .version = {QStringLiteral("Nusk 软件  版权所有"), QRect(1050, 780, 4245, 225)},
        .description = {QStringLiteral("该Lirvane用于对于《Welb》中的表可生成相应的Excel页，以及对于数据录入后的Excel页进行读取。"),
                        QRect(1050, 1125, 4245, 1170)},
        .disclaimer = {QStringLiteral("警告：本程序受著作权法保护。未经许可，不得复制或传播本程序的全部或任何部分，"
                                      "违者将承担相应的法律责任。"),
                       QRect(255, 2625, 3870, 1080)},
        // A white line with a grey one under it.
        .rule = {2430, {{225, 225 + 5280, QColor(Qt::white)}, {225, 225 + 5280, QColor(128, 128, 128)}}},
        .buttonsTwips = {QRect(4245, 2625, 1260, 345), QRect(4260, 3075, 1245, 345)},
    };
}

} // namespace

QString AboutTitle(int major, int minor, int revision)
{
    return QStringLiteral("Lirvane  Ver:") + QString::number(major) + QLatin1Char('.') + QString::number(minor)
           + QString::number(revision);
}

frmAbout::frmAbout(QWidget *parent) : win::AboutWindow(description(), parent)
{
    // Both rule lines have the same coordinates, so stacking decides which one shows; the second
    // goes to the back.
    Line1[1]->lower();
}

void frmAbout::showEvent(QShowEvent *event)
{
    AboutWindow::showEvent(event);
    // Centred on the first show only, so a window that is hidden and shown again keeps its place.
    if (!placed_) {
        placed_ = true;
        CenterForm(this, nullptr);
    }
}

} // namespace lirvane
