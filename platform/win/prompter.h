// Message boxes and modal dialogs all pass through one prompter, so that the
// programs never block a test in a modal loop: tests install a scripted
// prompter that records every question and answers from a queue.
#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class QDialog;

namespace win {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Icon { None, Critical, Question, Exclamation, Information };
enum class Answer { Ok, Cancel, Yes, No, Retry };

struct Message {
    QString text;
    QString title;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
};

class Prompter {
public:
    virtual ~Prompter() = default;
    // Shows a message box and returns the button pressed. Closing the box
    // counts as Cancel where there is one, else No, else Ok.
    virtual Answer ask(QWidget *owner, const Message &m) = 0;
    // Runs a modal dialog; returns its result code (QDialog::Accepted...).
    virtual int exec(QDialog *dialog) = 0;
};

// The prompter in force; a real one that shows boxes unless a test set another.
Prompter &prompter();
// Puts p in force and returns the previous one (nullptr restores the real one).
Prompter *setPrompter(Prompter *p);

// Shorthand for prompter().ask.
Answer messageBox(QWidget *owner, const QString &text, const QString &title,
                  Buttons buttons = Buttons::Ok, Icon icon = Icon::None);

// A message text as the box shows it: a lone CR (or CR LF) is a line break.
QString messageBoxText(const QString &text);

// A prompter for tests: records each message and answers from a queue. When
// the queue is empty it gives the default answer of the buttons (Ok, or Cancel
// / No where there is no Ok). Dialogs are handed to a handler that must close
// them (accept, reject or done); without one they are rejected.
class ScriptedPrompter : public Prompter {
public:
    ScriptedPrompter();
    ~ScriptedPrompter() override;

    Answer ask(QWidget *owner, const Message &m) override;
    int exec(QDialog *dialog) override;

    void queue(Answer a) { answers_.push_back(a); }
    void onDialog(std::function<int(QDialog *)> handler) { dialogHandlers_.push_back(std::move(handler)); }

    const std::vector<Message> &messages() const { return messages_; }
    QStringList texts() const;
    // For each message, whether the wait cursor showed while it was asked.
    const std::vector<bool> &waitCursorAtMessages() const { return waitAtMessage_; }
    void clear()
    {
        messages_.clear();
        waitAtMessage_.clear();
        answers_.clear();
        dialogHandlers_.clear();
        dialogsRun_ = 0;
    }
    int dialogsRun() const { return dialogsRun_; }

private:
    std::vector<Message> messages_;
    std::vector<bool> waitAtMessage_;
    std::deque<Answer> answers_;
    std::deque<std::function<int(QDialog *)>> dialogHandlers_;
    int dialogsRun_ = 0;
    Prompter *previous_ = nullptr;
};

// The wait cursor: one value, not a stack; setting it twice and clearing it
// once leaves the normal cursor.
void setWaitCursor(bool on);
bool waitCursorShown();
// Tests may watch the wait cursor come and go: told each change.
void setWaitCursorWatcher(std::function<void(bool on)> watcher);

// The wait cursor for one piece of work: shown while the guard lives, put
// back as it was when it ends on any path, or earlier with release() (before
// a message box, which must not show the wait cursor).
class WaitCursor {
public:
    WaitCursor() : previous_(waitCursorShown()) { setWaitCursor(true); }
    ~WaitCursor() { release(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
    void release()
    {
        if (active_)
            setWaitCursor(previous_);
        active_ = false;
    }
    // Shows it again after release (the work goes on after the message).
    void resume()
    {
        if (active_)
            return;
        previous_ = waitCursorShown();
        setWaitCursor(true);
        active_ = true;
    }

private:
    bool previous_;
    bool active_ = true;
};

// Lets pending window events run. Tests may replace it.
void pumpEvents();
void setEventPump(std::function<void()> pump);

} // namespace win
