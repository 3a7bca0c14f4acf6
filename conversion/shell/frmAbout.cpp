#include "conversion/shell/frmAbout.h"

#include "conversion/shell/basMisc.h"
#include "platform/win/sysinfo.h"

#include <QApplication>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#ifndef LIRVANE_VERSION_MAJOR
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

const char kProgram[] = "Lirvane";
constexpr int kTwipsPerPixel = 15;

int px(int twips) { return twips / kTwipsPerPixel; }

} // namespace

QString AboutTitle(int major, int minor, int revision)
{
    return QStringLiteral("Lirvane  Ver:") + QString::number(major) + QLatin1Char('.') + QString::number(minor)
           + QString::number(revision);
}

frmAbout::frmAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setModal(true);
    setWindowTitle(QStringLiteral("关于") + QLatin1String(kProgram));
    setFixedSize(px(5730), px(3840));

    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setGeometry(px(240), px(240), 32, 32);
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        picIcon->setPixmap(icon.pixmap(32, 32));

    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setGeometry(px(1050), px(240), px(4245), px(480));
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    if (titleFont.pointSizeF() > 0)
        titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    lblTitle->setFont(titleFont);
    lblTitle->setText(AboutTitle(LIRVANE_VERSION_MAJOR, LIRVANE_VERSION_MINOR, LIRVANE_VERSION_PATCH));

    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setGeometry(px(1050), px(780), px(4245), px(225));
    lblVersion->setText(QStringLiteral("Nusk 软件  版权所有"));

    lblDescription = new QLabel(this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setGeometry(px(1050), px(1125), px(4245), px(1170));
    lblDescription->setWordWrap(true);
    lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblDescription->setText(QStringLiteral("该Lirvane用于对于《Welb》中的表可生成")
                            + QStringLiteral("相应的Excel页，以及对于数据录入后的Excel页进行读取。"));

    for (int i = 0; i < 2; ++i) {
        Line1[i] = new QFrame(this);
        Line1[i]->setObjectName(QStringLiteral("Line1_%1").arg(i));
        Line1[i]->setGeometry(px(225), px(2430) + i, px(5280), 1);
        Line1[i]->setAutoFillBackground(true);
        QPalette pal = Line1[i]->palette();
        pal.setColor(QPalette::Window, i == 0 ? QColor(Qt::white) : QColor(128, 128, 128));
        Line1[i]->setPalette(pal);
    }
    Line1[1]->lower();

    lblDisclaimer = new QLabel(this);
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    lblDisclaimer->setGeometry(px(255), px(2625), px(3870), px(1080));
    lblDisclaimer->setWordWrap(true);
    lblDisclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblDisclaimer->setText(QStringLiteral("警告：本程序受著作权法保护。未经许可，不得复制或传播本程序的全部或任何部分，"
                                          "违者将承担相应的法律责任。"));

    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(px(4245), px(2625), px(1260), px(345));
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    cmdSysInfo = new QPushButton(QStringLiteral("系统信息(&S)..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdSysInfo->setGeometry(px(4260), px(3075), px(1245), px(345));
    cmdSysInfo->setAutoDefault(false);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);
}

void frmAbout::StartSysInfo()
{
    win::StartSysInfo(this, QString::fromLatin1(kProgram));
}

void frmAbout::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!placed_) {
        placed_ = true;
        CenterForm(this, nullptr);
    }
}

} // namespace lirvane
