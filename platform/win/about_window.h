// The about window of the programs: an icon, the program's name and version,
// a copyright line, a description, an etched rule, a notice, an OK button and
// the system-information launcher. Each program describes its own window
// (texts, and sizes and positions in twips) and the class lays it out.
#pragma once

#include <QColor>
#include <QDialog>
#include <QIcon>
#include <QRect>
#include <QSize>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;

namespace win {

struct AboutDescription {
    // A label: its text, its place in twips, and pixels added to its height.
    struct Label {
        QString text;
        QRect twips;
        int extraHeight = 0;
    };
    // An etched rule: two lines, the second one pixel below the first, each
    // from its left to its right end (in twips).
    struct Rule {
        int top = 0;
        struct Line {
            int left = 0;
            int right = 0;
            QColor color;
        } lines[2];
    };

    // The program's name: in the window title ("关于" and the name) and as
    // the title of the message of the system-information launcher.
    QString program;
    QSize sizeTwips;
    QIcon icon;
    QRect iconTwips;
    // The program's name and version, bold.
    Label title;
    // The title's font size scaled by this factor.
    double titleScale = 1.0;
    Label version;
    Label description;
    Label disclaimer;
    // The notice in black whatever the colours of the desktop.
    bool disclaimerBlack = false;
    Rule rule;
    // The OK button and the system-information button.
    QRect buttonsTwips[2];
    // The notice of the system-information launcher when no tool is found.
    QString sysInfoUnavailable = QStringLiteral("此时系统信息无效");
};

class AboutWindow : public QDialog {
    Q_OBJECT
public:
    AboutWindow(const AboutDescription &description, QWidget *parent = nullptr);

    QLabel *picIcon = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblDescription = nullptr;
    QLabel *lblDisclaimer = nullptr;
    QFrame *Line1[2] = {nullptr, nullptr};
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdSysInfo = nullptr;

    // Starts the system-information tool, or says it is not available.
    void StartSysInfo();

private:
    QString program_;
    QString sysInfoUnavailable_;
};

} // namespace win
