// Lirvane's about window: name, version, description and a notice, with the
// system-information launcher.
#pragma once

#include "platform/win/about_window.h"

#include <QString>

namespace lirvane {

// "Lirvane  Ver:" followed by major "." minor and revision written directly
// one after the other (1, 2, 0 gives "Lirvane  Ver:1.20").
QString AboutTitle(int major, int minor, int revision);

class frmAbout : public win::AboutWindow {
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool placed_ = false;
};

} // namespace lirvane
