// Quarno's about window: name, version, purpose and notices, with the
// system-information launcher.
#pragma once

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;

namespace quarno {

// "Quarno   Ver:" followed by major "." minor and revision written one after
// the other (1, 0, 3 gives "Quarno   Ver:1.03").
QString AboutTitle(int major, int minor, int revision);

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);

    QLabel *picIcon = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblDescription = nullptr;
    QLabel *lblDisclaimer = nullptr;
    QFrame *Line1[2] = {nullptr, nullptr};
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdSysInfo = nullptr;

    void StartSysInfo();
};

} // namespace quarno
