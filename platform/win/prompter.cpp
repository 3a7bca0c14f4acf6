/*
 * Sends message boxes and modal dialogs to a replaceable prompter, and keeps the wait cursor and
 * event pump beside it. messageBox packs its arguments into a Message for the object g_current
 * points at, or for one shared real prompter while that is null. A scripted prompter puts itself
 * in force when constructed and, if still in force when destroyed, reinstates its predecessor.
 * This state is process-wide and used without locking, so calls belong on the GUI thread.
 */
#include "platform/win/prompter.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QMessageBox>

namespace win {

namespace {

QMessageBox::StandardButtons standardButtons(Buttons b)
{
    switch (b) {
    case Buttons::Ok: return QMessageBox::Ok;
    case Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon boxIcon(Icon i)
{
    switch (i) {
    case Icon::None: return QMessageBox::NoIcon;
    case Icon::Critical: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Exclamation: return QMessageBox::Warning;
    case Icon::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// Also serves the scripted prompter once its queue is empty, so a test gets the same answer as a
// closed box.
Answer closedAnswer(Buttons b)
{
    switch (b) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::YesNo: return Answer::No;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel:
    case Buttons::RetryCancel: return Answer::Cancel;
    }
    return Answer::Ok;
}

class RealPrompter : public Prompter {
public:
    Answer ask(QWidget *owner, const Message &m) override
    {
        QMessageBox box(boxIcon(m.icon), m.title, messageBoxText(m.text), standardButtons(m.buttons), owner);
        // Kept in a local so that the push and the pop below stay paired even if the flag changes
        // while the box runs its event loop.
        const bool hadWait = waitCursorShown();
        if (hadWait)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
        const int r = box.exec();
        if (hadWait)
            QApplication::restoreOverrideCursor();
        switch (r) {
        case QMessageBox::Ok: return Answer::Ok;
        case QMessageBox::Cancel: return Answer::Cancel;
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        case QMessageBox::Retry: return Answer::Retry;
        default: return closedAnswer(m.buttons);
        }
    }
    int exec(QDialog *dialog) override { return dialog->exec(); }
};

RealPrompter &realPrompter()
{
    static RealPrompter p;
    return p;
}

Prompter *g_current = nullptr;
bool g_wait = false;
std::function<void()> g_pump;
std::function<void(bool)> g_waitWatcher;

} // namespace

Prompter &prompter()
{
    return g_current ? *g_current : realPrompter();
}

Prompter *setPrompter(Prompter *p)
{
    Prompter *old = g_current;
    g_current = p;
    return old;
}

Answer messageBox(QWidget *owner, const QString &text, const QString &title, Buttons buttons, Icon icon)
{
    return prompter().ask(owner, Message{text, title, buttons, icon});
}

QString messageBoxText(const QString &text)
{
    QString t = text;
    // CR LF pairs go first: replacing lone CRs first would turn each pair into two line breaks.
    // "a\r\nb\rc" becomes "a\nb\nc".
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

ScriptedPrompter::ScriptedPrompter() { previous_ = setPrompter(this); }

ScriptedPrompter::~ScriptedPrompter()
{
    if (g_current == this)
        setPrompter(previous_);
}

Answer ScriptedPrompter::ask(QWidget *, const Message &m)
{
    messages_.push_back(m);
    // The override cursor exists only in a GUI application; under a plain QCoreApplication, or
    // none, the flag alone decides.
    const QCursor *cursor = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                ? QGuiApplication::overrideCursor()
                                : nullptr;
    waitAtMessage_.push_back(g_wait || (cursor && cursor->shape() == Qt::WaitCursor));
    if (!answers_.empty()) {
        const Answer a = answers_.front();
        answers_.pop_front();
        return a;
    }
    return closedAnswer(m.buttons);
}

int ScriptedPrompter::exec(QDialog *dialog)
{
    ++dialogsRun_;
    if (dialogHandlers_.empty())
        return QDialog::Rejected;
    // Taken off the queue before it runs, so a dialog opened inside the handler gets the next one.
    auto handler = std::move(dialogHandlers_.front());
    dialogHandlers_.pop_front();
    return handler(dialog);
}

QStringList ScriptedPrompter::texts() const
{
    QStringList out;
    for (const Message &m : messages_)
        out << m.text;
    return out;
}

void setWaitCursor(bool on)
{
    // Qt stacks override cursors, so repeated calls must not push again: on, on, off makes one
    // push and one pop.
    if (on == g_wait)
        return;
    g_wait = on;
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    // Told last, when waitCursorShown() already returns the new value.
    if (g_waitWatcher)
        g_waitWatcher(on);
}

bool waitCursorShown() { return g_wait; }

void setWaitCursorWatcher(std::function<void(bool on)> watcher) { g_waitWatcher = std::move(watcher); }

void pumpEvents()
{
    // An empty function brings back Qt's own event processing.
    if (g_pump)
        g_pump();
    else
        QCoreApplication::processEvents();
}

void setEventPump(std::function<void()> pump) { g_pump = std::move(pump); }

} // namespace win
