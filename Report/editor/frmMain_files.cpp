// The File menu of Raxo's main window: new, open, close, save, save as,
// print, the recent files and exit.
#include "Report/editor/frmMain.h"

#include "Report/editor/basFiles.h"
#include "Report/editor/basProduce.h"
#include "Report/editor/basRegister.h"
#include "Report/editor/frmChild.h"

#include "platform/win/files.h"
#include "platform/win/prompter.h"

#include <QScrollBar>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QPrinter>

#include <algorithm>

namespace raxo {

namespace {

const QString kHint = QStringLiteral("提示信息");
const QString kErrorTitle = QStringLiteral("错误信息");

// The canonical form of a path for "is this file open already?": two
// spellings of one file (a link, "..", a doubled separator) compare equal.
QString canonicalOf(const QString &path)
{
    const QString native = win::toNativeSeparators(path);
    const QString canonical = QFileInfo(native).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(native).absoluteFilePath()) : canonical;
}

} // namespace

void frmMain::mnuFileSub_Click(int index)
{
    if ((index == 2 || index == 4 || index == 5 || index == 7) && !ActiveChild())
        return;
    bool refresh = true;
    switch (index) {
    case 0:
        NewDocument();
        break;
    case 1: {
        QString path;
        refresh = OpenRtfFile(path, 0);
        break;
    }
    case 2:
        ActiveChild()->close();
        return; // the closing window brings the commands in line itself
    case 4:
        refresh = FileSave();
        break;
    case 5:
        refresh = FileSaveAs();
        break;
    case 7: {
        frmChild *c = ActiveChild();
        QPrinter printer(QPrinter::HighResolution);
        if (!dialogs_.print || !dialogs_.print(this, &printer))
            return;
        richedit::RichDocument *doc = c->document();
        const int start = doc->selStart();
        const int length = doc->selLength();
        doc->setSelLength(0);
        const bool printed = doc->selPrint(&printer);
        doc->select(start, length);
        if (!printed) {
            showError(QStringLiteral("打印失败。"));
            return;
        }
        break;
    }
    case 9:
    case 10:
    case 11:
    case 12: {
        QString path = RecentPath(index - 9);
        if (path.isEmpty())
            return;
        refresh = OpenRtfFile(path, 1);
        break;
    }
    case 14:
        close();
        return;
    default:
        return;
    }
    if (refresh)
        SetDisplay(QString());
}

frmChild *frmMain::NewDocument()
{
    // Numbered by the windows open; a number another window still shows is
    // passed over, so no two windows share a name.
    const QList<frmChild *> open = Children();
    int n = 1 + static_cast<int>(open.size());
    auto taken = [&open](const QString &name) {
        return std::any_of(open.begin(), open.end(), [&name](frmChild *c) { return c->caption() == name; });
    };
    while (taken(QStringLiteral("无标题%1.rtf").arg(n)))
        ++n;
    auto *child = new frmChild(this);
    child->OpenFile = QStringLiteral("无标题%1.rtf").arg(n);
    child->setWindowTitle(child->OpenFile);
    child->IsNewForm = true;
    child->IsChange = false;
    mdiArea->addSubWindow(child);
    child->show();
    mdiArea->setActiveSubWindow(child);
    SetDisplay(QString());
    SetModifyFlag(false);
    return child;
}

bool frmMain::OpenRtfFile(QString &path, int fromList)
{
    for (;;) {
        if (!fromList) {
            if (!dialogs_.open)
                return false;
            path = dialogs_.open(this, rtfFilePath_).trimmed();
            if (path.isEmpty())
                return false;
        }
        if (!win::fileExists(path)) {
            win::messageBox(this, QStringLiteral("文件不存在！"), kHint, win::Buttons::Ok, win::Icon::Information);
            return false;
        }
        const QString wanted = canonicalOf(win::resolvePath(path));
        bool alreadyOpen = false;
        for (frmChild *c : Children())
            if (c->caption() == ShownPath(path)
                || (!c->IsNewForm && canonicalOf(win::resolvePath(c->OpenFile)) == wanted))
                alreadyOpen = true;
        if (!alreadyOpen)
            break;
        if (fromList) {
            win::messageBox(this, QStringLiteral("文件已打开！"), kHint, win::Buttons::Ok, win::Icon::Information);
            return false;
        }
        if (win::messageBox(this, QStringLiteral("文件已打开，请重新选择！"), kHint, win::Buttons::RetryCancel,
                            win::Icon::Information) != win::Answer::Retry)
            return false;
    }

    // A large template takes a while to read and lay out: the wait cursor
    // shows it, and goes before any message (the new window's own message
    // about a bad page width comes before it).
    auto *child = new frmChild(this);
    win::WaitCursor busy;
    for (;;) {
        if (LoadRichTextFile(*child->document(), path))
            break;
        busy.release();
        if (win::messageBox(this, QStringLiteral("打开文件") + ShownPath(path) + QStringLiteral("发生错误！"),
                            kErrorTitle, win::Buttons::RetryCancel, win::Icon::Critical) != win::Answer::Retry) {
            delete child;
            return false;
        }
        busy.resume();
    }
    child->OpenFile = path;
    child->setWindowTitle(ShownPath(path));
    child->IsNewForm = false;
    mdiArea->addSubWindow(child);
    child->show();
    mdiArea->setActiveSubWindow(child);
    // The text was laid out while the window was still small: show its
    // lines from their left end.
    child->RichTextBox1->horizontalScrollBar()->setValue(0);
    SetDisplay(QString());
    child->RichTextBox1_SelChange();
    child->IsChange = false;
    SetModifyFlag(false);
    AddRecentFile(path);
    return true;
}

bool frmMain::FileSave() { return FileSave(ActiveChild()); }

bool frmMain::FileSave(frmChild *doc)
{
    if (!doc)
        return false;
    if (doc->IsNewForm || doc->OpenFile.isEmpty())
        return FileSaveAs(doc);
    for (;;) {
        win::WaitCursor busy;
        if (SaveRichTextFile(*doc->document(), doc->OpenFile))
            break;
        busy.release();
        if (win::messageBox(this, QStringLiteral("保存文件 ") + ShownPath(doc->OpenFile) + QStringLiteral(" 发生错误！"),
                            kErrorTitle, win::Buttons::RetryCancel, win::Icon::None) != win::Answer::Retry)
            return false;
    }
    doc->IsChange = false;
    SetModifyFlag(false);
    return true;
}

bool frmMain::FileSaveAs() { return FileSaveAs(ActiveChild()); }

bool frmMain::FileSaveAs(frmChild *doc)
{
    if (!doc || !dialogs_.saveAs)
        return false;
    QString path = dialogs_.saveAs(this, rtfFilePath_, doc->OpenFile).trimmed();
    if (path.isEmpty())
        return false;
    // A name typed without an extension gets the templates' one.
    if (QFileInfo(win::toNativeSeparators(path)).suffix().isEmpty())
        path += QStringLiteral(".rtf");
    for (;;) {
        win::WaitCursor busy;
        if (SaveRichTextFile(*doc->document(), path))
            break;
        busy.release();
        // Cancel keeps the document's own path: it still names the file the
        // document came from.
        if (win::messageBox(this, QStringLiteral("保存文件 ") + ShownPath(path) + QStringLiteral(" 发生错误！"),
                            kErrorTitle, win::Buttons::RetryCancel, win::Icon::None) != win::Answer::Retry)
            return false;
    }
    doc->OpenFile = path;
    doc->setWindowTitle(ShownPath(path));
    doc->IsChange = false;
    doc->IsNewForm = false;
    AddRecentFile(path);
    SetModifyFlag(false);
    return true;
}

void frmMain::setRecentItem(int i, const QString &path)
{
    QAction *a = mnuFileSub[9 + i];
    a->setData(path);
    if (path.isEmpty()) {
        a->setText(QString());
        a->setVisible(false);
        return;
    }
    // The path is kept in the item's data; its "&" are doubled in the
    // caption so that they show as written.
    QString shown = ShownPath(path);
    shown.replace(u'&', QStringLiteral("&&"));
    a->setText(QStringLiteral("&%1.%2").arg(i + 1).arg(shown));
    a->setVisible(true);
}

QString frmMain::RecentPath(int i) const
{
    if (i < 0 || i > 3)
        return QString();
    return mnuFileSub[9 + i]->data().toString();
}

bool frmMain::AddRecentFile(const QString &path)
{
    int count = 0;
    for (int k = 0; k < 4; ++k) {
        if (RecentPath(k).isEmpty())
            break;
        if (RecentPath(k) != path)
            ++count;
    }
    QString carried = path;
    for (int k = 0; k <= std::min(count, 3); ++k) {
        const QString old = RecentPath(k);
        setRecentItem(k, carried);
        if (old == path)
            break;
        carried = old;
    }
    mnuFileSub[13]->setVisible(true);
    return true;
}

} // namespace raxo
