/*
 * Supplies the shared about window with this program's texts, icon and control rectangles. The
 * frmAbout constructor builds the description, whose title AboutTitle composes from three version
 * macros, and passes it to the base class together with the parent.
 */
#include "structure_editor/frmAbout.h"

#include <QApplication>

#ifndef QUARNO_VERSION_MAJOR
// The build may define the version numbers. Without them the zeros below stand, and the title
// reads "Quarno   Ver:0.00".
#define QUARNO_VERSION_MAJOR 0
#endif
#ifndef QUARNO_VERSION_MINOR
#define QUARNO_VERSION_MINOR 0
#endif
#ifndef QUARNO_VERSION_PATCH
#define QUARNO_VERSION_PATCH 0
#endif

namespace quarno {

namespace {

// The parent's window icon is preferred. The application's icon stands in when there is no parent,
// so a null parent is allowed here.
win::AboutDescription description(QWidget *parent)
{
    return {
        .program = QStringLiteral("Quarno"),
        .sizeTwips = QSize(5415, 3540),
        .icon = parent ? parent->windowIcon() : QApplication::windowIcon(),
        .iconTwips = QRect(120, 195, 540, 540),
        .title = {AboutTitle(QUARNO_VERSION_MAJOR, QUARNO_VERSION_MINOR, QUARNO_VERSION_PATCH), QRect(1050, 195, 3885, 255), 4},
        .version = {QStringLiteral("Nusk 软件  版权所有"), QRect(1050, 555, 3885, 225), 4},
        .description = {QStringLiteral("该Quarno用于对《Welb》中明细表结构的编辑，可修改名称及插入和删除列。"),
                        QRect(1050, 1620, 3885, 495)},
        .disclaimer = {QStringLiteral("警告：本程序受著作权法和国际公约保护。未经授权擅自复制或传播本程序的全部或部分，"
                                      "将承担严重的法律责任。"),
                       QRect(135, 2490, 3450, 825), 10},
        .disclaimerBlack = true,
        // An etched rule: a grey line with a white one under it.
        .rule = {2295, {{90, 5265, QColor(128, 128, 128)}, {105, 5265, QColor(Qt::white)}}},
        .buttonsTwips = {QRect(3825, 2475, 1455, 345), QRect(3825, 2970, 1440, 345)},
    };
}

} // namespace

QString AboutTitle(int major, int minor, int revision)
{
    return QStringLiteral("Quarno   Ver:") + QString::number(major) + QLatin1Char('.') + QString::number(minor)
           + QString::number(revision);
}

frmAbout::frmAbout(QWidget *parent) : win::AboutWindow(description(parent), parent) {}

} // namespace quarno
