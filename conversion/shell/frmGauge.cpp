#include "conversion/shell/frmGauge.h"

#include "conversion/shell/basMisc.h"
#include "conversion/workbook/workbook_lifecycle.h"
#include "platform/win/numbers.h"
#include "platform/win/prompter.h"
#include "platform/win/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>

#include <climits>
#include <cmath>
#include <optional>

namespace lirvane {

namespace {

const QString kCaption = QStringLiteral("Lirvane");
constexpr int kTimerMs = 100;
// The bar is brought up to date at most this often (milliseconds).
constexpr int kBarMs = 30;
// The window's own border, in pixels.
constexpr int kBorder = 1;

// The number a setter is given, when it is a finite one.
std::optional<float> gageNumber(const QString &text)
{
    const std::optional<double> v = win::parseNumber(text);
    if (!v || !std::isfinite(*v) || std::fabs(*v) > 3.4e38)
        return std::nullopt;
    return float(*v);
}

int barUnits(float v)
{
    if (v <= 0)
        return 0;
    if (v >= float(INT_MAX / 2))
        return INT_MAX / 2;
    return int(std::lround(v));
}

} // namespace

frmGauge::frmGauge(RunContext &ctx, QWidget *owner)
    // A tool window of its owner (no taskbar entry, kept above the owner)
    // without the window manager's frame: no frame, no buttons on it.
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), ctx_(ctx), owner_(owner)
{
    setWindowTitle(kCaption);
    setFocusPolicy(Qt::StrongFocus);
    // The pointer is the hourglass over every part of the window.
    setCursor(Qt::WaitCursor);

    // The caption line, as a title bar looks, and below it the controls'
    // area of the design size, all inside a border of kBorder pixels.
    lblCaption = new QLabel(kCaption, this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setAutoFillBackground(true);
    lblCaption->setBackgroundRole(QPalette::Highlight);
    lblCaption->setForegroundRole(QPalette::HighlightedText);
    lblCaption->setContentsMargins(4, 0, 4, 0);
    lblCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblCaption->setTextFormat(Qt::PlainText);
    QFont captionFont = lblCaption->font();
    captionFont.setBold(true);
    lblCaption->setFont(captionFont);
    lblCaption->setCursor(Qt::ArrowCursor);
    const QSize client = win::twipsToPixels(QSize(7440, 1980));
    const int captionHeight = QFontMetrics(captionFont).height() + 6;
    lblCaption->setGeometry(kBorder, kBorder, client.width(), captionHeight);
    picClient = new QWidget(this);
    picClient->setObjectName(QStringLiteral("picClient"));
    picClient->setGeometry(kBorder, kBorder + captionHeight, client.width(), client.height());
    setFixedSize(client.width() + 2 * kBorder, client.height() + captionHeight + 2 * kBorder);

    aniAnimation = new QLabel(picClient);
    aniAnimation->setObjectName(QStringLiteral("aniAnimation"));
    aniAnimation->setGeometry(win::twipsToPixels(QRect(120, 60, 7200, 900)));
    aniAnimation->setAlignment(Qt::AlignCenter);

    lblDispName = new QLabel(picClient);
    lblDispName->setObjectName(QStringLiteral("lblDispName"));
    lblDispName->setGeometry(win::twipsToPixels(QRect(120, 1020, 7200, 300)));

    barGage = new QProgressBar(picClient);
    barGage->setObjectName(QStringLiteral("barGage"));
    barGage->setGeometry(win::twipsToPixels(QRect(120, 1380, 7200, 330)));
    barGage->setTextVisible(false);
    updateBar();

    timTimer = new QTimer(this);
    timTimer->setInterval(kTimerMs);
    connect(timTimer, &QTimer::timeout, this, &frmGauge::timTimer_Timer);

    barLater_ = new QTimer(this);
    barLater_->setSingleShot(true);
    connect(barLater_, &QTimer::timeout, this, &frmGauge::paintBar);
}

frmGauge::~frmGauge() = default;

void frmGauge::Load()
{
    if (loaded_)
        return;
    loaded_ = true;
    everLoaded_ = true;
    CenterForm(this, owner_);
    ResetGauge();
    // The animation area stays empty: the suite plays no video files, and
    // the window works the same with or without "FILEMOVE.AVI" beside the
    // program.
    timTimer->start();
}

void frmGauge::ensureLoaded()
{
    if (!everLoaded_)
        Load();
}

void frmGauge::ResetGauge()
{
    lblDispName->clear();
    value_ = 0;
    updateBar();
    ctx_.Break = false;
    ctx_.Finished = false;
    ctx_.Inprocess = true;
    // The design caption and the file name: resetting twice does not
    // append the name twice.
    setWindowTitle(kCaption + fileName_);
}

void frmGauge::DispNameCaption(const QString &text)
{
    ensureLoaded();
    if (lblDispName->text() == text)
        return;
    lblDispName->setText(text);
    if (isVisible())
        lblDispName->repaint();
}

void frmGauge::DispGageValue(const QString &value)
{
    if (const std::optional<float> v = gageNumber(value))
        setGageValue(*v);
    else
        ensureLoaded();
}

void frmGauge::setGageValue(float value)
{
    ensureLoaded();
    value_ = value;
    // The bar holds the value at once; painting it follows in paintBar.
    barGage->setAttribute(Qt::WA_UpdatesDisabled, true);
    updateBar();
    barGage->setAttribute(Qt::WA_UpdatesDisabled, false);
    paintBar();
}

int frmGauge::barPosition() const
{
    const qint64 span = qint64(barGage->maximum()) - barGage->minimum();
    if (span <= 0)
        return 0;
    return int((qint64(barGage->value()) - barGage->minimum()) * barGage->width() / span);
}

void frmGauge::paintBar()
{
    if (!isVisible() || barPosition() == paintedPosition_)
        return;
    if (barShown_.isValid() && barShown_.elapsed() < kBarMs) {
        // Painted a moment ago: this move is shown when the moment has passed.
        if (!barLater_->isActive())
            barLater_->start(int(std::max<qint64>(1, kBarMs - barShown_.elapsed())));
        return;
    }
    barLater_->stop();
    barShown_.start();
    paintedPosition_ = barPosition();
    barGage->repaint();
}

void frmGauge::DispGageMax(const QString &value)
{
    ensureLoaded();
    // A bar needs a maximum above its minimum; any other number keeps the
    // maximum it has.
    if (const std::optional<float> v = gageNumber(value); v && *v > 0) {
        max_ = *v;
        updateBar();
    }
}

void frmGauge::updateBar()
{
    const int max = std::max(1, barUnits(max_));
    barGage->setRange(0, max);
    // A value beyond the maximum fills the bar; it is never refused.
    barGage->setValue(std::min(barUnits(value_), max));
}

void frmGauge::Show()
{
    ensureLoaded();
    if (!loaded_)
        return;
    show();
    // The keyboard comes to this window, the run's only control, so that
    // Esc and Alt+F4 reach it without a click first.
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

void frmGauge::Unload()
{
    if (!loaded_)
        return;
    closingByProgram_ = true;
    close();
    closingByProgram_ = false;
}

bool frmGauge::QueryUnload(CloseReason reason)
{
    if (reason != CloseReason::User)
        return true;
    if (asking_)
        return false; // the question is already on the screen
    QString question;
    if (ctx_.SelectFlag == 1)
        question = QStringLiteral("取消转换处理吗?");
    else if (ctx_.SelectFlag == 2)
        question = QStringLiteral("取消读取处理吗?");
    else
        return true;
    asking_ = true;
    const win::Answer a =
        ctx_.prompter().ask(this, win::Message{question, kCaption, win::Buttons::YesNo, win::Icon::Information});
    asking_ = false;
    if (a != win::Answer::Yes)
        return false;
    if (CancelRun)
        CancelRun();
    else
        cancelRun();
    return true;
}

void frmGauge::cancelRun()
{
    ctx_.Break = true;
    if (ctx_.SelectFlag == 1)
        RestoreWorkbookBackup(ctx_);
    else if (ctx_.SelectFlag == 2)
        RestoreDatabaseBackup(ctx_);
}

void frmGauge::closeEvent(QCloseEvent *event)
{
    if (!loaded_) {
        event->accept();
        return;
    }
    // A close that comes from the window system is the user's; the program's
    // own close (Unload, closing every window at the end) asks nothing.
    const CloseReason reason =
        closingByProgram_ ? CloseReason::Program : (event->spontaneous() ? CloseReason::User : CloseReason::System);
    if (!QueryUnload(reason)) {
        event->ignore();
        return;
    }
    event->accept();
    loaded_ = false;
    timTimer->stop();
    barLater_->stop();
}

void frmGauge::userCloseRequest()
{
    if (loaded_ && QueryUnload(CloseReason::User)) {
        loaded_ = false;
        timTimer->stop();
        barLater_->stop();
        close();
    }
}

void frmGauge::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Esc, and Alt+F4 where no window manager turns it into a close of the
    // window, are the user's close request.
    if ((event->key() == Qt::Key_Escape && mods == Qt::NoModifier) ||
        (event->key() == Qt::Key_F4 && mods == Qt::AltModifier)) {
        userCloseRequest();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmGauge::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowTitleChange && lblCaption)
        lblCaption->setText(windowTitle());
    QWidget::changeEvent(event);
}

void frmGauge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::Shadow));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void frmGauge::mousePressEvent(QMouseEvent *event)
{
    // The caption line moves the window, as a title bar does.
    if (event->button() == Qt::LeftButton && lblCaption->geometry().contains(event->position().toPoint())) {
        dragFrom_ = event->position().toPoint();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void frmGauge::mouseMoveEvent(QMouseEvent *event)
{
    if (dragFrom_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - *dragFrom_);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void frmGauge::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dragFrom_.reset();
    QWidget::mouseReleaseEvent(event);
}

void frmGauge::timTimer_Timer()
{
    if (inTimer_ || asking_)
        return;
    inTimer_ = true;
    win::pumpEvents();
    // The question may have come and gone, or the window been closed, while
    // the events ran. A modal box of the run (its end-of-run message above
    // all) is never covered.
    if (loaded_ && !asking_ && isVisible() && !QApplication::activeModalWidget())
        raise();
    inTimer_ = false;
}

} // namespace lirvane
