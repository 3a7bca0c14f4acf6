/*
 * Builds a fixed-size modal dialog from a description whose places are in twips. The constructor
 * does all the layout in one pass, and each widget is a child of the dialog, which deletes it.
 * Only the program's name and the notice text are kept as members, because the system-information
 * button needs them after the description may be gone.
 */
#include "platform/win/about_window.h"

#include "platform/win/sysinfo.h"
#include "platform/win/twips.h"

#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace win {

namespace {

QLabel *makeLabel(QWidget *parent, const char *name, const AboutDescription::Label &place)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // The twips are converted before extraHeight is added, because extraHeight is already in
    // pixels.
    QRect r = twipsToPixels(place.twips);
    r.setHeight(r.height() + place.extraHeight);
    label->setGeometry(r);
    label->setText(place.text);
    return label;
}

void wrapFromTopLeft(QLabel *label)
{
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text, const QRect &twips)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(twipsToPixels(twips));
    return button;
}

} // namespace

AboutWindow::AboutWindow(const AboutDescription &d, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      program_(d.program), sysInfoUnavailable_(d.sysInfoUnavailable)
{
    setObjectName(QStringLiteral("frmAbout"));
    setModal(true);
    setWindowTitle(QStringLiteral("关于") + d.program);
    setFixedSize(twipsToPixels(d.sizeTwips));

    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setGeometry(twipsToPixels(d.iconTwips));
    // Without an icon the label stays in place but empty.
    if (!d.icon.isNull())
        picIcon->setPixmap(d.icon.pixmap(32, 32));

    lblTitle = makeLabel(this, "lblTitle", d.title);
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    // A font sized in pixels reports a point size of -1. There is nothing to scale then, and the
    // title is only made bold.
    if (d.titleScale != 1.0 && titleFont.pointSizeF() > 0)
        titleFont.setPointSizeF(titleFont.pointSizeF() * d.titleScale);
    lblTitle->setFont(titleFont);

    lblVersion = makeLabel(this, "lblVersion", d.version);

    lblDescription = makeLabel(this, "lblDescription", d.description);
    wrapFromTopLeft(lblDescription);

    for (int i = 0; i < 2; ++i) {
        const AboutDescription::Rule::Line &line = d.rule.lines[i];
        Line1[i] = new QFrame(this);
        Line1[i]->setObjectName(QStringLiteral("Line1_%1").arg(i));
        // The index moves the second line down one pixel: a top at pixel 100 gives lines at 100
        // and 101. The width is taken between the two converted ends, so the right end falls where
        // its own conversion puts it, whatever the rounding.
        Line1[i]->setGeometry(twipsToPixels(line.left), twipsToPixels(d.rule.top) + i,
                              twipsToPixels(line.right) - twipsToPixels(line.left), 1);
        // A plain QFrame draws no border, so the line is visible only as its filled background in
        // the Window colour set below.
        Line1[i]->setAutoFillBackground(true);
        QPalette pal = Line1[i]->palette();
        pal.setColor(QPalette::Window, line.color);
        Line1[i]->setPalette(pal);
    }

    lblDisclaimer = makeLabel(this, "lblDisclaimer", d.disclaimer);
    wrapFromTopLeft(lblDisclaimer);
    if (d.disclaimerBlack) {
        QPalette black = lblDisclaimer->palette();
        black.setColor(QPalette::WindowText, Qt::black);
        lblDisclaimer->setPalette(black);
    }

    cmdOK = makeButton(this, "cmdOK", QStringLiteral("确定"), d.buttonsTwips[0]);
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    cmdSysInfo = makeButton(this, "cmdSysInfo", QStringLiteral("系统信息(&S)..."), d.buttonsTwips[1]);
    // Otherwise Qt would make this button the dialog's default when it takes the focus, in place
    // of the OK button.
    cmdSysInfo->setAutoDefault(false);
    connect(cmdSysInfo, &QPushButton::clicked, this, &AboutWindow::StartSysInfo);
}

// The win:: prefix is needed: without it the name would find this member, which takes no
// arguments, and not the free function.
void AboutWindow::StartSysInfo() { win::StartSysInfo(this, program_, sysInfoUnavailable_); }

} // namespace win
