// The report production dialog "报告生成": a template of the template folder
// and a project database of the project data folder are chosen from two
// lists, the project's header is shown, and "报告生成(&O)" writes the report
// into the report folder. The three folders can be chosen with the folder
// picker, which stores them in the settings.
#pragma once

#include "Report/variables/report_production.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace richedit {
class RichTextBox;
}

namespace raxo {

class frmLocate;

class frmNewReport : public QDialog {
    Q_OBJECT
public:
    // locate: the program's folder picker (one is made when none is given).
    // rtfFilePathChanged: told the new template folder when it is chosen here.
    explicit frmNewReport(QWidget *parent = nullptr, frmLocate *locate = nullptr,
                          std::function<void(const QString &)> rtfFilePathChanged = {});

    // Reads the folders, the catalogue and the firm's name; fills the lists;
    // places the dialog in the middle of the screen.
    void Load();
    // Load, then shows the dialog modally.
    int Run();

    // Refills list 0 (templates, "*.rtf") or 1 (projects, "*.mdb") from its folder.
    void AddParm(int index);

    // The handlers of the controls, also for tests.
    void ListParmClick(int index);
    void LocatebttnClick(int index);
    void Produce();

    // The catalogue read at loading and the firm's name.
    const std::vector<ReferenceVariable> &Variables() const { return variables_; }
    QString FirmName() const { return firmName_; }

    // The real file name behind an entry of a list.
    QString EntryFile(int index) const;

    std::array<QLabel *, 3> Label1{};
    std::array<QLineEdit *, 3> txtPath{};
    std::array<QToolButton *, 3> Locatebttn{};
    std::array<QListWidget *, 2> ListParm{};
    richedit::RichTextBox *rtfSummary = nullptr; // the project summary
    std::array<QPushButton *, 2> Okbttn{}; // 0 "报告生成(&O)", 1 "返回(&C)"

private:
    void pathChanged(int index);

    frmLocate *locate_ = nullptr;
    std::function<void(const QString &)> rtfFilePathChanged_;
    std::vector<ReferenceVariable> variables_;
    // Why the catalogue could not be read at loading (none when it was).
    std::optional<QString> catalogueError_;
    QString firmName_;
};

// Opens the dialog modally over owner (the Assist menu's "报告生成(&H)...").
void ShowNewReport(QWidget *owner, std::function<void(const QString &)> rtfFilePathChanged);

} // namespace raxo
