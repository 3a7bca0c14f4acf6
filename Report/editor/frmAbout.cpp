/*
 * Describes the about window as data, with positions in twips, and leaves building it to the
 * platform's AboutWindow. Only the version label is adjusted after the base class has made it.
 */
#include "Report/editor/frmAbout.h"

#include <QApplication>
#include <QLabel>

namespace raxo {

namespace {

// A free function, because its result is needed before the base class is constructed. Without a
// parent the application's icon is used.
win::AboutDescription description(QWidget *parent)
{
    return {
        .program = QStringLiteral("Raxo"),
        .sizeTwips = QSize(5520, 3630),
        .icon = parent ? parent->windowIcon() : QApplication::windowIcon(),
        .iconTwips = QRect(240, 240, 480, 480),
        .title = {QStringLiteral("Raxo"), QRect(1050, 240, 2400, 300), 4},
        .titleScale = 1.3,
        .version = {QStringLiteral("1.00"), QRect(3900, 240, 1380, 300), 4},
        .description = {QStringLiteral("该系统用于对《Welb》中的评估结果生成\n资产评估报告。"),
                        QRect(1050, 900, 4230, 600)},
        .disclaimer = {QStringLiteral("警告：本程序受著作权法和国际公约保护。\n"
                                      "未经授权擅自复制或传播本程序的全部或部分，\n"
                                      "将承担严重的法律责任。"),
                       QRect(240, 1950, 3450, 900), 10},
        // An etched rule: a grey line with a white one under it.
        .rule = {1800, {{120, 5400, QColor(128, 128, 128)}, {120, 5400, QColor(Qt::white)}}},
        .buttonsTwips = {QRect(3900, 2100, 1380, 345), QRect(3900, 2595, 1380, 345)},
        .sysInfoUnavailable = QStringLiteral("此时系统信息不可用"),
    };
}

} // namespace

frmAbout::frmAbout(QWidget *parent) : win::AboutWindow(description(parent), parent)
{
    // The label's right edge is 3900 + 1380 = 5280 twips, the same as the buttons', so right
    // alignment lines the number up with them.
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignTop);
}

} // namespace raxo
