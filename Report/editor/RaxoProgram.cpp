/*
 * Builds the main window and plugs the other windows into it through hooks, so that frmMain can
 * open them without including their headers here. Hooks that need no window are passed to the
 * constructor. Those that call back into the window are set afterwards, once its address exists.
 * The caller owns the result, and the find host lives as its child.
 */
#include "Report/editor/RaxoProgram.h"

#include "Report/editor/frmFind.h"
#include "Report/editor/frmFontSet.h"
#include "Report/variables/basMaster.h"
#include "Report/variables/frmNewReport.h"
#include "Report/variables/frmParamVarAdd.h"
#include "Report/variables/frmVarSet.h"

#include <QPointer>

namespace raxo {

namespace {

// The find window works on the main window's active document.
class MainFindHost : public QObject, public FindHost {
public:
    explicit MainFindHost(frmMain *main) : QObject(main), main_(main) {}
    richedit::RichTextBox *ActiveTextBox() override { return main_->ActiveTextBox(); }

    void showFind()
    {
        // The find window is made at the first request and kept. QPointer turns null if it is
        // destroyed, and the next request then makes a new one.
        if (!find_)
            find_ = new frmFind(*this, main_);
        find_->ShowFind();
    }
    void lastDocumentClosed()
    {
        if (find_)
            find_->LastDocumentClosed();
    }

private:
    frmMain *main_;
    QPointer<frmFind> find_;
};

} // namespace

std::unique_ptr<frmMain> MakeMainWindow(QWidget *parent)
{
    // The environment dialog's font button opens the font dialog.
    InstallFontDialogByDefault();

    RaxoHooks hooks;
    hooks.readVarNames = [](QStringList &names, QString *error) { return ReadVarNames(names, error); };
    hooks.buildTableTitleList = [](QString *error) { return BuildTableTitleList(error); };
    hooks.pickVariable = [](QWidget *owner, const QString &preselect) { return PickVariable(owner, preselect); };
    auto main = std::make_unique<frmMain>(hooks, parent);
    frmMain *window = main.get();

    // The lambdas keep the plain pointer: moving the unique_ptr out at the end hands over
    // ownership but leaves the window at the same address.
    window->hooks().showVarSet = [window](QWidget *owner) {
        ShowVariableCatalogue(owner, [window](const QStringList &names) { window->SetVarNames(names); });
    };
    window->hooks().showNewReport = [window](QWidget *owner) {
        ShowNewReport(owner, [window](const QString &folder) { window->SetRtfFilePath(folder); });
    };
    window->hooks().showFont = [window](QWidget *owner) {
        // The box is looked up at each call, so the dialog gets the document active at that
        // moment; with none open, nothing happens.
        if (richedit::RichTextBox *box = window->ActiveTextBox())
            ShowFontDialog(owner, box->model());
    };
    auto *findHost = new MainFindHost(window);
    window->hooks().showFind = [findHost] { findHost->showFind(); };
    window->hooks().lastDocumentClosed = [findHost] { findHost->lastDocumentClosed(); };
    return main;
}

} // namespace raxo
