// The folder settings window "路径设定": the data folder and the workbook
// folder, each typed or chosen with the folder picker, saved into a
// clsEnviron.
#pragma once

#include <QDialog>

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lirvane {

class clsEnviron;

class frmEnvison : public QDialog {
    Q_OBJECT
public:
    explicit frmEnvison(QWidget *parent = nullptr);

    // The folders to edit; the text boxes are filled from them.
    void SetEnvCls(clsEnviron *env);
    clsEnviron *EnvCls() const { return env_; }

    // Centres the window over its owner and fills the text boxes.
    void Load();

    QGroupBox *Frame1 = nullptr;
    std::array<QLabel *, 2> lblPath{};
    std::array<QLineEdit *, 2> txtFilePath{};
    std::array<QPushButton *, 2> cmdSetPath{};
    std::array<QPushButton *, 2> cmdButton{};

private:
    // "保存": both texts must hold more than blanks; stored with a final
    // separator, then the window closes.
    void cmdSaveClick();
    // "浏览...": the folder picker, started at the text box's folder.
    void cmdSetPathClick(int index);

    clsEnviron *env_ = nullptr;
};

} // namespace lirvane
