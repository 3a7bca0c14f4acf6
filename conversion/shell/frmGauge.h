// Lirvane's progress window: an animation area, a line naming the table being
// converted and a progress bar. It is the user's only way to cancel a run:
// a close request (the window system's close, Alt+F4, Esc) asks whether to
// cancel and, on Yes, marks the run broken and puts the run's backup back.
// It has no close, minimise or maximise button and no taskbar entry under
// any window manager: a frameless tool window of its owner, it draws its own
// caption line and border, and is moved by dragging the caption line.
#pragma once

#include "conversion/workbook/run_context.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QTimer;

namespace lirvane {

class frmGauge : public QWidget, public ProgressSink {
    Q_OBJECT
public:
    // ctx is the run the window belongs to; owner the main window it is
    // centred over (nullptr: the screen). Nothing happens to the run until
    // the window is loaded.
    explicit frmGauge(RunContext &ctx, QWidget *owner = nullptr);
    ~frmGauge() override;

    // The name of the run's file as the main window's list shows it; set it
    // before the window is loaded, its caption then ends with it.
    void setFileName(const QString &name) { fileName_ = name; }
    const QString &FileName() const { return fileName_; }

    // Loads the window: centres it over the owner, ResetGauge, opens the
    // animation and starts the timer. The first use of a setter below or of
    // Show loads it; once unloaded the window is not loaded again, so a late
    // call can never reset a cancelled run's flags.
    void Load();
    bool IsLoaded() const { return loaded_; }
    // Empty label, bar at 0, the run's Break and Finished cleared and
    // Inprocess set, caption "Lirvane" followed by FileName.
    void ResetGauge();

    // The label's text; a new text is shown at once, the same text again
    // paints nothing.
    void DispNameCaption(const QString &text);
    // A number as text: the bar's value or maximum. A text that is no
    // number changes nothing. The bar alone is repainted, and only when its
    // filled part changes: a move is shown at once, further moves within
    // the next moment are gathered and shown together when it has passed,
    // so that a run reporting every record is not slowed by the painting.
    void DispGageValue(const QString &value);
    void DispGageMax(const QString &value);

    // Shows the window, not modal, and gives it the keyboard, so that Esc
    // and Alt+F4 reach it.
    void Show();
    // The program's own close: no question. Nothing when already unloaded.
    void Unload();

    // Why the window is asked to close.
    enum class CloseReason { User, Program, System };
    // The close request: true when the window may close. Only a user's
    // request is questioned; on Yes the run is cancelled (CancelRun).
    bool QueryUnload(CloseReason reason);

    // What a confirmed cancel does; by default: Break set, then the export's
    // workbook backup or the import's database backup put back, by the run's
    // mode. The drivers may replace it.
    std::function<void()> CancelRun;

    // The timer's tick: pending window events run, then the window comes
    // to the front, unless a modal box (a question, the end-of-run message)
    // is open: that box stays on top.
    void timTimer_Timer();

    // The bar as the window holds it.
    float GageValue() const { return value_; }
    float GageMax() const { return max_; }

    // ProgressSink: the label and the bar's value.
    void SetText(const QString &text) override { DispNameCaption(text); }
    void SetValue(int value) override { setGageValue(float(value)); }
    void SetMaximum(int value) override { DispGageMax(QString::number(value)); }

    // The caption line drawn at the top; it shows the window's title.
    QLabel *lblCaption = nullptr;
    // The area below the caption line that holds the controls, at their
    // design size and places.
    QWidget *picClient = nullptr;
    QLabel *aniAnimation = nullptr;
    QLabel *lblDispName = nullptr;
    QProgressBar *barGage = nullptr;
    QTimer *timTimer = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void ensureLoaded();
    // DispGageValue of a number; called for every record of a big table.
    void setGageValue(float value);
    void updateBar();
    // The filled part of the bar in pixels, and its repaint when that has
    // moved since the last one.
    int barPosition() const;
    void paintBar();
    void cancelRun();
    // Esc or Alt+F4 pressed in the window: the user's close request.
    void userCloseRequest();

    RunContext &ctx_;
    QWidget *owner_ = nullptr;
    QString fileName_;
    float value_ = 0;
    float max_ = 100;
    // When the bar was last brought up to date, and the single shot that
    // shows the moves gathered since.
    QElapsedTimer barShown_;
    QTimer *barLater_ = nullptr;
    int paintedPosition_ = -1;
    bool loaded_ = false;
    bool everLoaded_ = false;
    bool closingByProgram_ = false;
    bool asking_ = false;
    bool inTimer_ = false;
    // While the caption line is dragged: where in the window it was taken.
    std::optional<QPoint> dragFrom_;
};

} // namespace lirvane
