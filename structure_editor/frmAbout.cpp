#include "structure_editor/frmAbout.h"

#include "platform/win/sysinfo.h"

#include <QApplication>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#ifndef QUARNO_VERSION_MAJOR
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
const char kProgram[] = "Quarno";
int px(int twips) { return twips / 15; }
} // namespace

QString AboutTitle(int major, int minor, int revision)
{
    return QLatin1String(kProgram) + QStringLiteral("   Ver:") + QString::number(major) + QLatin1Char('.')
           + QString::number(minor) + QString::number(revision);
}

frmAbout::frmAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setModal(true);
    setWindowTitle(QStringLiteral("关于") + QLatin1String(kProgram));
    setFixedSize(px(5415), px(3540));

    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setGeometry(px(120), px(195), px(540), px(540));
    const QIcon icon = parent ? parent->windowIcon() : QApplication::windowIcon();
    if (!icon.isNull())
        picIcon->setPixmap(icon.pixmap(32, 32));

    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setGeometry(px(1050), px(195), px(3885), px(255) + 4);
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblTitle->setText(AboutTitle(QUARNO_VERSION_MAJOR, QUARNO_VERSION_MINOR, QUARNO_VERSION_PATCH));

    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setGeometry(px(1050), px(555), px(3885), px(225) + 4);
    lblVersion->setText(QStringLiteral("Nusk 软件  版权所有"));

    lblDescription = new QLabel(this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setGeometry(px(1050), px(1620), px(3885), px(495));
    lblDescription->setWordWrap(true);
    lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblDescription->setText(QStringLiteral("该Quarno用于对《Welb》中明细表结构的") + QStringLiteral("编辑，可修改名称及插入和删除列。"));

    // An etched rule: a grey line with a white one under it.
    for (int i = 0; i < 2; ++i) {
        Line1[i] = new QFrame(this);
        Line1[i]->setObjectName(QStringLiteral("Line1_%1").arg(i));
        Line1[i]->setGeometry(px(i == 0 ? 90 : 105), px(2295) + i, px(5265) - px(i == 0 ? 90 : 105), 1);
        Line1[i]->setAutoFillBackground(true);
        QPalette pal = Line1[i]->palette();
        pal.setColor(QPalette::Window, i == 0 ? QColor(128, 128, 128) : QColor(Qt::white));
        Line1[i]->setPalette(pal);
    }

    lblDisclaimer = new QLabel(this);
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    lblDisclaimer->setGeometry(px(135), px(2490), px(3450), px(825) + 10);
    lblDisclaimer->setWordWrap(true);
    lblDisclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette black = lblDisclaimer->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    lblDisclaimer->setPalette(black);
    lblDisclaimer->setText(QStringLiteral("警告：本程序受著作权法和国际公约保护。未经授权擅自复制或传播本程序的全部或部分，"
                                          "将承担严重的法律责任。"));

    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(px(3825), px(2475), px(1455), px(345));
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    cmdSysInfo = new QPushButton(QStringLiteral("系统信息(&S)..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdSysInfo->setGeometry(px(3825), px(2970), px(1440), px(345));
    cmdSysInfo->setAutoDefault(false);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);
}

void frmAbout::StartSysInfo() { win::StartSysInfo(this, QString::fromLatin1(kProgram)); }

} // namespace quarno
