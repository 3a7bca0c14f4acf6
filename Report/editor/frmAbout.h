// Raxo's about window "关于Raxo": the program's name and version, what it is
// for, a legal notice, "确定" and "系统信息(&S)...".
#pragma once

#include "platform/win/about_window.h"

namespace raxo {

class frmAbout : public win::AboutWindow {
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);
};

} // namespace raxo
