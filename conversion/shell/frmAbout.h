// Lirvane's about window: name, version, description and a notice, with the
// system-information launcher.
#pragma once

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;

namespace lirvane {

// "Lirvane  Ver:" followed by major "." minor and revision written directly
// one after the other (1, 2, 0 gives "Lirvane  Ver:1.20").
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

    // Starts the system-information tool, or says it is not available.
    void StartSysInfo();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool placed_ = false;
};

} // namespace lirvane
