// The variable picker "参照变量添加": the names of the catalogue in a list,
// the chosen one in a read-only box. Loading reads the names from the master
// database and takes the caller's current variable as preselection; OK hands
// back the chosen name, Cancel the empty text, and the title bar's close box
// leaves the preselection.
#pragma once

#include <QDialog>

#include <array>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace raxo {

class frmParamVarAdd : public QDialog {
    Q_OBJECT
public:
    explicit frmParamVarAdd(QWidget *parent = nullptr);

    // The chosen name; the empty text after a cancel.
    QString SelParamVar() const { return selParamVar_; }

    // Reads the names (a failure is reported, and the list keeps what was
    // read) and sets the preselection from preselect, trimmed.
    void Load(const QString &preselect);

    QLineEdit *txtVar = nullptr;
    QListWidget *lstVar = nullptr;
    std::array<QPushButton *, 2> cmdOk{};   // 0 "确定(&O)", 1 "取消(&C)"

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void lstVarClick(int row);
    void cmdOkClick(int index);

    QString selParamVar_;
};

// Shows the picker modal over owner with preselect as the preselection and
// returns its SelParamVar.
QString PickVariable(QWidget *owner, const QString &preselect);

} // namespace raxo
