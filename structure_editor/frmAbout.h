// Quarno's about window: name, version, purpose and notices, with the
// system-information launcher.
#pragma once

#include "platform/win/about_window.h"

#include <QString>

namespace quarno {

// "Quarno   Ver:" followed by major "." minor and revision written one after
// the other (1, 0, 3 gives "Quarno   Ver:1.03").
QString AboutTitle(int major, int minor, int revision);

class frmAbout : public win::AboutWindow {
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);
};

} // namespace quarno
