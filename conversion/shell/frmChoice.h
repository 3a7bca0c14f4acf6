// Lirvane's table choice dialogs: the detail export's choice of the project's
// tables (frmSaveChoice) and the detail import's choice of the workbook's
// table sheets (frmReadChoice). Both are windows over a ChoiceModel: the list
// filler writes its lines before the dialog opens, and the user's choice is
// kept in the model, where the run reads it after the dialog has closed.
#pragma once

#include "conversion/workbook/choice_model.h"

#include <QDialog>

#include <array>

class QListWidget;
class QPushButton;

namespace lirvane {

class frmChoice : public QDialog {
    Q_OBJECT
public:
    // caption is the dialog's own; what the list filler appended to the
    // model's Caption follows it. Opening forgets an earlier choice: DoRead
    // is false until "执行".
    frmChoice(ChoiceModel &model, const QString &caption, QWidget *parent = nullptr);

    ChoiceModel &Model() const { return model_; }

    // The buttons, left to right: "全选择", "全解除", "执行", "退出".
    enum Button { SelectAll = 0, ClearAll = 1, Execute = 2, Quit = 3 };
    // Runs a button as a click does (a disabled "执行" included).
    void Press(Button b);

    // lstData(0): the visible lines, several selectable with Shift and Ctrl.
    QListWidget *lstData0 = nullptr;
    std::array<QPushButton *, 4> cmdOkCancel{};

public slots:
    // "退出", Esc and the close box: DoRead false, no choice, closed.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    // Enter on a focused button presses it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateExecute();
    void execute();

    ChoiceModel &model_;
    bool placed_ = false;
};

class frmSaveChoice : public frmChoice {
    Q_OBJECT
public:
    explicit frmSaveChoice(ChoiceModel &model, QWidget *parent = nullptr);
};

class frmReadChoice : public frmChoice {
    Q_OBJECT
public:
    explicit frmReadChoice(ChoiceModel &model, QWidget *parent = nullptr);
};

// Shows the dialog modal (through the prompter) and returns the model's
// DoRead: true only when the user closed it with "执行" or a double click.
bool ShowChoice(frmChoice &dialog);

} // namespace lirvane
