// The variable edit dialog "参照变量编辑": name, description, data table,
// field and row number of one reference variable. The caller sets DoFlag (0
// a new variable, 1 a change, with the five values), shows the dialog and
// reads DoFlag (3 OK, 4 cancel; unchanged after the title bar's close box)
// and, after OK, the five values. The dialog checks the values and writes
// nothing; its lookups in the master database run inside the transaction of
// the catalogue window.
#pragma once

#include <QDialog>
#include <QStringList>

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace raxo {

class frmAddVar : public QDialog {
    Q_OBJECT
public:
    explicit frmAddVar(QWidget *parent = nullptr);

    int DoFlag = 0;
    QString VarName;
    QString VarDescribe;
    QString TableName;
    QString FieldName;
    qint32 RecordNo = 0;   // 0 on input: none stored

    // Fills the lists from TableTitleList and the master TableColInf and
    // shows the values as DoFlag says. Failures are reported in a box.
    void Load();
    // Load, then shows the dialog modally; returns DoFlag.
    int Run();

    QGroupBox *Frame1 = nullptr;
    std::array<QLabel *, 5> lblText{};
    std::array<QLineEdit *, 3> txtVarName{};   // 0 name, 1 description, 2 row number
    QComboBox *cboTable = nullptr;
    QComboBox *cboField = nullptr;
    std::array<QPushButton *, 2> cmdOk{};      // 0 "确定(&O)", 1 "取消(&C)"

    // The field names beside the entries of cboField, in the same order.
    QStringList FieldNames() const { return fieldNames_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void cboTableClick(int index);
    void cboFieldClick(int index);
    void cmdOkClick(int index);
    void fillFields(const QString &code);
    void refuse(const QString &message, QWidget *focus);

    QStringList fieldNames_;
};

} // namespace raxo
