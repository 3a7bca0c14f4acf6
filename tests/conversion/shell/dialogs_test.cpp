#include "conversion/shell/frmChoice.h"
#include "conversion/shell/frmGauge.h"

#include "platform/win/prompter.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

using namespace lirvane;

namespace {

// A close asked for through the window system, as the close box or Alt+F4
// ask for it: the event reaches the widget as a spontaneous one.
void userClose(QWidget &w)
{
    ASSERT_NE(w.windowHandle(), nullptr);
    QCloseEvent e;
    QApplication::sendEvent(w.windowHandle(), &e);
}

// A model as the import's list filler leaves it: eight lines, their codes
// and the sheets they were found on.
ChoiceModel readModel()
{
    ChoiceModel m;
    m.Caption = QStringLiteral("【清查评估明细表】");
    for (int i = 0; i < 8; ++i) {
        m.lstData[0] << QStringLiteral("表%1      标题%1").arg(i);
        m.lstData[1] << QStringLiteral("Table03-0%1").arg(i + 1);
        m.lstData[2] << QString::number(i + 5 + (i >= 3 ? 1 : 0)); // a notes sheet lies after line 2
    }
    m.ListCount = 8;
    return m;
}

void clickLine(frmChoice &d, int line, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QListWidget *list = d.lstData0;
    const QRect r = list->visualItemRect(list->item(line));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, r.center());
}

bool executeEnabled(const frmChoice &d) { return d.cmdOkCancel[frmChoice::Execute]->isEnabled(); }

} // namespace

TEST(ChoiceDialogs, CaptionsButtonsAndLines)
{
    ChoiceModel save;
    save.lstData[0] << "A" << "B";
    frmSaveChoice s(save);
    EXPECT_EQ(s.windowTitle(), QString("Excel转换选择"));

    ChoiceModel read = readModel();
    frmReadChoice r(read);
    EXPECT_EQ(r.windowTitle(), QString("Excel数据读入选择【清查评估明细表】"));
    // A filler that wrote the whole caption does not get it twice.
    ChoiceModel whole;
    whole.Caption = QStringLiteral("Excel数据读入选择【清查评估申报表】");
    EXPECT_EQ(frmReadChoice(whole).windowTitle(), QString("Excel数据读入选择【清查评估申报表】"));

    const char *texts[] = {"全选择", "全解除", "执行", "退出"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.cmdOkCancel[size_t(i)]->text(), QString::fromUtf8(texts[i]));
        EXPECT_FALSE(r.cmdOkCancel[size_t(i)]->autoDefault()) << i;
    }
    r.show();
    for (int i = 0; i < 3; ++i) { // left to right, below the list
        EXPECT_LT(r.cmdOkCancel[size_t(i)]->x(), r.cmdOkCancel[size_t(i) + 1]->x());
        EXPECT_GT(r.cmdOkCancel[size_t(i)]->y(), r.lstData0->geometry().bottom());
    }
    ASSERT_EQ(r.lstData0->count(), 8);
    EXPECT_EQ(r.lstData0->item(3)->text(), read.lstData[0][3]);
    EXPECT_EQ(r.lstData0->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_FALSE(r.windowFlags() & Qt::WindowMinMaxButtonsHint);
    const QRect screen = r.screen()->geometry();
    EXPECT_NEAR(r.frameGeometry().center().x(), screen.center().x(), 1);
}

TEST(ChoiceDialogs, ExecuteFollowsTheSelection)
{
    ChoiceModel m = readModel();
    frmReadChoice d(m);
    d.show();
    struct Step { const char *what; std::function<void()> act; bool enabled; } steps[] = {
        {"opened", [] {}, false},
        {"one line clicked", [&] { clickLine(d, 4); }, true},
        {"same line Ctrl-clicked off", [&] { clickLine(d, 4, Qt::ControlModifier); }, false},
        {"全选择", [&] { QTest::mouseClick(d.cmdOkCancel[0], Qt::LeftButton); }, true},
        {"全解除", [&] { QTest::mouseClick(d.cmdOkCancel[1], Qt::LeftButton); }, false},
        {"Shift range", [&] { clickLine(d, 1); clickLine(d, 3, Qt::ShiftModifier); }, true},
    };
    for (const Step &s : steps) {
        s.act();
        EXPECT_EQ(executeEnabled(d), s.enabled) << s.what;
        EXPECT_FALSE(m.DoRead) << s.what;
        EXPECT_TRUE(d.isVisible()) << s.what;
    }
    EXPECT_EQ(d.lstData0->selectedItems().size(), 3);

    // An empty list offers nothing to execute, even after 全选择.
    ChoiceModel none;
    frmSaveChoice e(none);
    e.show();
    EXPECT_FALSE(executeEnabled(e));
    QTest::mouseClick(e.cmdOkCancel[0], Qt::LeftButton);
    EXPECT_FALSE(executeEnabled(e));
}

TEST(ChoiceDialogs, ExecuteRecordsTheChosenLinesInListOrder)
{
    ChoiceModel m = readModel();
    frmReadChoice d(m);
    d.show();
    clickLine(d, 5);
    clickLine(d, 2, Qt::ControlModifier);
    QTest::mouseClick(d.cmdOkCancel[frmChoice::Execute], Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(m.DoRead);
    EXPECT_EQ(m.SelectedCount(), 2);
    EXPECT_EQ(m.SelectedIndex(0), 2);
    EXPECT_EQ(m.SelectedIndex(1), 5);
    EXPECT_EQ(m.SelectedIndex(2), 0);
    EXPECT_EQ(m.SheetIndex(0), 7); // the number beside line 2
    EXPECT_EQ(m.SheetIndex(1), 11);
    EXPECT_EQ(m.SelectedTable(0), QString("Table03-03"));
    EXPECT_EQ(m.SelectedTable(1), QString("Table03-06"));
    EXPECT_EQ(m.SelectedTable(2), QString());

    // A double click on a line does what 执行 does.
    ChoiceModel m2 = readModel();
    frmReadChoice d2(m2);
    d2.show();
    clickLine(d2, 1);
    const QRect r = d2.lstData0->visualItemRect(d2.lstData0->item(6));
    QTest::mouseClick(d2.lstData0->viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
    QTest::mouseDClick(d2.lstData0->viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
    EXPECT_FALSE(d2.isVisible());
    EXPECT_TRUE(m2.DoRead);
    ASSERT_GE(m2.SelectedCount(), 1);
    EXPECT_EQ(m2.SelectedIndex(0), 1);
}

TEST(ChoiceDialogs, EveryOtherWayOutLeavesNoChoice)
{
    struct Way { const char *what; std::function<void(frmChoice &)> leave; } ways[] = {
        {"退出", [](frmChoice &d) { QTest::mouseClick(d.cmdOkCancel[frmChoice::Quit], Qt::LeftButton); }},
        {"Esc", [](frmChoice &d) { QTest::keyClick(d.lstData0, Qt::Key_Escape); }},
        {"close box", [](frmChoice &d) { userClose(d); }},
    };
    for (const Way &w : ways) {
        // An earlier run closed its dialog with 执行.
        ChoiceModel m = readModel();
        m.Choose({1, 4});
        ASSERT_TRUE(m.DoRead);
        frmReadChoice d(m);
        d.show();
        QTest::mouseClick(d.cmdOkCancel[frmChoice::SelectAll], Qt::LeftButton);
        EXPECT_TRUE(executeEnabled(d)) << w.what;
        w.leave(d);
        EXPECT_FALSE(d.isVisible()) << w.what;
        EXPECT_EQ(d.result(), QDialog::Rejected) << w.what;
        EXPECT_FALSE(m.DoRead) << w.what;
        EXPECT_EQ(m.SelectedCount(), 0) << w.what;
        EXPECT_EQ(m.SelectedIndex(0), -1) << w.what;
    }
}

TEST(ChoiceDialogs, EveryButtonForgetsTheLastChoice)
{
    for (frmChoice::Button b : {frmChoice::SelectAll, frmChoice::ClearAll}) {
        ChoiceModel m = readModel();
        frmSaveChoice d(m);
        d.show();
        m.Choose({3}); // a choice recorded while the dialog is open
        d.Press(b);
        EXPECT_FALSE(m.DoRead) << b;
        EXPECT_EQ(m.SelectedIndex(0), -1) << b;
        EXPECT_EQ(m.SheetIndex(0), -1) << b;
        EXPECT_EQ(m.SelectedCount(), 0) << b;
        EXPECT_TRUE(d.isVisible()) << b;
    }
}

TEST(ChoiceDialogs, ShownModalThroughThePrompter)
{
    win::ScriptedPrompter prompter;
    ChoiceModel m = readModel();
    {
        frmReadChoice d(m);
        prompter.onDialog([](QDialog *dlg) {
            auto *c = static_cast<frmChoice *>(dlg);
            c->lstData0->item(0)->setSelected(true);
            c->lstData0->item(7)->setSelected(true);
            c->Press(frmChoice::Execute);
            return c->result();
        });
        EXPECT_TRUE(ShowChoice(d));
    }
    // The choice outlives the dialog.
    EXPECT_EQ(m.SelectedCount(), 2);
    EXPECT_EQ(m.SelectedIndex(1), 7);
    EXPECT_EQ(m.SheetIndex(1), 13);

    // The next run's dialog, left without a button: no run.
    frmReadChoice again(m);
    EXPECT_FALSE(ShowChoice(again));
    EXPECT_FALSE(m.DoRead);
    EXPECT_EQ(prompter.dialogsRun(), 2);
}

namespace {

struct GaugeRun {
    RunContext ctx;
    QString dir;
    QString original;
    QString copy;
    int controlsEnabled = 0;

    explicit GaugeRun(qint16 mode)
    {
        ctx.SelectFlag = mode;
        ctx.Inprocess = false;
        ctx.Break = true;
        ctx.Finished = true;
        dir = testenv::freshDir("gauge");
        original = dir + (mode == 2 ? "/P.mdb" : "/P.xls");
        copy = dir + (mode == 2 ? "/Temp.MDB" : "/Temp.XLS");
        testenv::writeFile(original, "half written");
        testenv::writeFile(copy, "before the run");
        ctx.Backup = RunBackup{original, copy};
        ctx.EnableFormControls = [this](bool on) { controlsEnabled += on ? 1 : 0; };
    }
};

} // namespace

TEST(ProgressWindow, LoadingResetsTheRunAndNamesTheFile)
{
    GaugeRun run(1);
    frmGauge g(run.ctx);
    g.setFileName("P");
    EXPECT_FALSE(g.IsLoaded());
    EXPECT_TRUE(run.ctx.Break); // nothing happens before the window loads
    g.DispGageMax("70");        // the driver's first use loads it
    EXPECT_TRUE(g.IsLoaded());
    EXPECT_FALSE(run.ctx.Break);
    EXPECT_FALSE(run.ctx.Finished);
    EXPECT_TRUE(run.ctx.Inprocess);
    EXPECT_EQ(g.windowTitle(), QString("LirvaneP"));
    EXPECT_TRUE(g.lblDispName->text().isEmpty());
    EXPECT_TRUE(g.timTimer->isActive());
    EXPECT_EQ(g.timTimer->interval(), 100);
    g.ResetGauge();
    EXPECT_EQ(g.windowTitle(), QString("LirvaneP"));
    EXPECT_EQ(g.lblCaption->text(), QString("LirvaneP"));
    // The controls' area has the design size, below the caption line.
    EXPECT_EQ(g.picClient->size(), QSize(496, 132));
    EXPECT_GE(g.picClient->y(), g.lblCaption->geometry().bottom());
    EXPECT_TRUE(g.rect().contains(g.picClient->geometry()));
}

// No window manager puts a close, minimise or maximise button on the
// window, nor a taskbar entry: it is a frameless tool window, transient for
// the main window, that draws its own caption line. Shown, it has the
// keyboard; dragging the caption line moves it.
TEST(ProgressWindow, FramelessToolWindowOfTheMainWindow)
{
    GaugeRun run(1);
    QWidget owner;
    owner.resize(800, 500);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    frmGauge g(run.ctx, &owner);
    g.setFileName("P");
    g.DispGageMax("70");
    g.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    EXPECT_TRUE(g.isWindow());
    EXPECT_EQ(g.windowType(), Qt::Tool);
    const Qt::WindowFlags flags = g.windowFlags();
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    for (Qt::WindowType button : {Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                                  Qt::WindowMaximizeButtonHint, Qt::WindowSystemMenuHint, Qt::WindowTitleHint})
        EXPECT_FALSE(flags & button) << int(button);
    ASSERT_NE(g.windowHandle(), nullptr);
    EXPECT_EQ(g.windowHandle()->transientParent(), owner.windowHandle());
    EXPECT_EQ(g.lblCaption->text(), QString("LirvaneP"));
    EXPECT_TRUE(QTest::qWaitForWindowActive(&g));
    EXPECT_EQ(QApplication::activeWindow(), &g);

    const QPoint before = g.pos();
    const QPoint grip = g.lblCaption->geometry().center();
    QTest::mousePress(&g, Qt::LeftButton, Qt::NoModifier, grip);
    QMouseEvent drag(QEvent::MouseMove, QPointF(grip + QPoint(30, 20)), QPointF(g.mapToGlobal(grip + QPoint(30, 20))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&g, &drag);
    QTest::mouseRelease(&g, Qt::LeftButton, Qt::NoModifier, grip + QPoint(30, 20));
    EXPECT_EQ(g.pos(), before + QPoint(30, 20));
    // A drag that starts below the caption line moves nothing.
    const QPoint moved = g.pos();
    const QPoint inside = g.picClient->geometry().center();
    QTest::mousePress(&g, Qt::LeftButton, Qt::NoModifier, inside);
    QMouseEvent drag2(QEvent::MouseMove, QPointF(inside + QPoint(30, 20)), QPointF(g.mapToGlobal(inside + QPoint(30, 20))),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&g, &drag2);
    QTest::mouseRelease(&g, Qt::LeftButton, Qt::NoModifier, inside);
    EXPECT_EQ(g.pos(), moved);
}

TEST(ProgressWindow, BarAndLabel)
{
    GaugeRun run(1);
    frmGauge g(run.ctx);
    g.setFileName("P");
    g.Show();
    struct Case { const char *max; const char *value; int barMax; int barValue; } cases[] = {
        {"70", "30", 70, 30},   // seven tables, the fourth done
        {"70", "0", 70, 0},
        {"70", "70", 70, 70},
        {"200", "110", 200, 110}, // the detail writer's own maximum
        {"70", "90", 70, 70},     // beyond the maximum: a full bar, no failure
        {"0", "10", 70, 10},      // no maximum of 0: the one before stays
        {"abc", "x", 70, 0},      // no numbers: nothing changes
    };
    for (const Case &c : cases) {
        g.DispGageMax("70");
        g.DispGageValue("0");
        g.DispGageMax(c.max);
        g.DispGageValue(c.value);
        EXPECT_EQ(g.barGage->maximum(), c.barMax) << c.max << " " << c.value;
        EXPECT_EQ(g.barGage->value(), c.barValue) << c.max << " " << c.value;
        EXPECT_EQ(g.barGage->minimum(), 0);
    }
    g.DispNameCaption("正在生成资产评估结果汇总表");
    EXPECT_EQ(g.lblDispName->text(), QString("正在生成资产评估结果汇总表"));

    // The steps talk to it as their progress sink.
    ProgressSink &sink = g;
    g.DispGageMax("40");
    sink.SetText("正在读取流动资产清查评估明细表");
    sink.SetValue(20);
    EXPECT_EQ(g.lblDispName->text(), QString("正在读取流动资产清查评估明细表"));
    EXPECT_EQ(g.barGage->value(), 20);
    EXPECT_FLOAT_EQ(g.GageValue(), 20.0f);
}

TEST(ProgressWindow, CancelQuestion)
{
    // How the user asks: the window system's close (as a window manager
    // sends it for Alt+F4), or a key pressed in the window.
    enum By { Close, Esc, AltF4 };
    struct Case {
        const char *what;
        qint16 mode;
        By by;
        win::Answer answer;
        const char *question;
    } cases[] = {
        {"export, close, No", 1, Close, win::Answer::No, "取消转换处理吗?"},
        {"export, close, Yes", 1, Close, win::Answer::Yes, "取消转换处理吗?"},
        {"export, Esc, Yes", 1, Esc, win::Answer::Yes, "取消转换处理吗?"},
        {"import, Esc, No", 2, Esc, win::Answer::No, "取消读取处理吗?"},
        {"import, close, Yes", 2, Close, win::Answer::Yes, "取消读取处理吗?"},
        {"export, Alt+F4, No", 1, AltF4, win::Answer::No, "取消转换处理吗?"},
        {"import, Alt+F4, Yes", 2, AltF4, win::Answer::Yes, "取消读取处理吗?"},
    };
    for (const Case &c : cases) {
        GaugeRun run(c.mode);
        win::ScriptedPrompter prompter;
        prompter.queue(c.answer);
        frmGauge g(run.ctx);
        g.setFileName("P");
        g.DispGageMax("70");
        g.Show();
        if (c.by == Esc)
            QTest::keyClick(&g, Qt::Key_Escape);
        else if (c.by == AltF4)
            QTest::keyClick(&g, Qt::Key_F4, Qt::AltModifier);
        else
            userClose(g);
        ASSERT_EQ(prompter.messages().size(), 1u) << c.what;
        const win::Message &m = prompter.messages()[0];
        EXPECT_EQ(m.text, QString::fromUtf8(c.question)) << c.what;
        EXPECT_EQ(m.title, QString("Lirvane")) << c.what;
        EXPECT_EQ(m.buttons, win::Buttons::YesNo) << c.what;
        EXPECT_EQ(m.icon, win::Icon::Information) << c.what;
        const bool yes = c.answer == win::Answer::Yes;
        EXPECT_EQ(run.ctx.Break, yes) << c.what;
        EXPECT_EQ(g.isVisible(), !yes) << c.what;
        EXPECT_EQ(g.IsLoaded(), !yes) << c.what;
        EXPECT_EQ(g.timTimer->isActive(), !yes) << c.what;
        // Yes puts the backup back and ends the run; No leaves both alone.
        EXPECT_EQ(testenv::readFile(run.original), QByteArray(yes ? "before the run" : "half written")) << c.what;
        EXPECT_EQ(QFile::exists(run.copy), !yes) << c.what;
        EXPECT_EQ(run.ctx.Inprocess, !yes) << c.what;
        EXPECT_EQ(run.controlsEnabled, yes ? 1 : 0) << c.what;

        // The driver's unload afterwards asks nothing and changes nothing.
        g.Unload();
        EXPECT_FALSE(g.isVisible()) << c.what;
        EXPECT_EQ(prompter.messages().size(), 1u) << c.what;
        EXPECT_EQ(run.ctx.Break, yes) << c.what;
        // A late setter does not load the window again (that would clear Break).
        g.DispGageValue("10");
        EXPECT_EQ(run.ctx.Break, yes) << c.what;
        EXPECT_FALSE(g.IsLoaded()) << c.what;
    }
}

TEST(ProgressWindow, ClosesWithoutAQuestion)
{
    struct Case { const char *what; qint16 mode; std::function<void(frmGauge &)> close; } cases[] = {
        {"the driver's unload", 1, [](frmGauge &g) { g.Unload(); }},
        {"the program's close", 2, [](frmGauge &g) { g.close(); }},
        {"the user's close without a mode", 0, [](frmGauge &g) { userClose(g); }},
    };
    for (const Case &c : cases) {
        GaugeRun run(c.mode);
        win::ScriptedPrompter prompter;
        prompter.queue(win::Answer::Yes);
        frmGauge g(run.ctx);
        g.DispGageMax("10");
        g.Show();
        c.close(g);
        EXPECT_TRUE(prompter.messages().empty()) << c.what;
        EXPECT_FALSE(g.isVisible()) << c.what;
        EXPECT_FALSE(run.ctx.Break) << c.what;
        EXPECT_EQ(testenv::readFile(run.original), QByteArray("half written")) << c.what;
    }
}

// Counts the events of one kind a widget receives.
struct EventCount : QObject {
    QEvent::Type type;
    int count = 0;
    EventCount(QWidget *w, QEvent::Type t) : type(t) { w->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == type)
            ++count;
        return false;
    }
};

// A run that reports every one of its records repaints the bar only when
// its filled part moves, gathered at most a few times a second, and never
// the rest of the window; the label is painted when its text changes.
TEST(ProgressWindow, PaintsTheBarOnlyWhenItMovesAndTheLabelOnlyWhenItChanges)
{
    GaugeRun run(1);
    frmGauge g(run.ctx);
    g.setFileName("P");
    g.DispGageMax("100000");
    g.Show();
    QApplication::processEvents();
    EventCount bar(g.barGage, QEvent::Paint);
    EventCount label(g.lblDispName, QEvent::Paint);
    EventCount animation(g.aniAnimation, QEvent::Paint);

    g.DispNameCaption("正在生成存货产成品清查评估明细表");
    EXPECT_GE(label.count, 1); // shown at once
    const int labelPaints = label.count;
    g.DispGageValue("50000");
    EXPECT_EQ(bar.count, 1); // the first move is shown at once
    EXPECT_EQ(g.barGage->value(), 50000);

    for (int v = 0; v <= 100000; v += 10) {
        g.DispGageValue(QString::number(v));
        g.DispNameCaption("正在生成存货产成品清查评估明细表");
    }
    EXPECT_EQ(g.barGage->value(), 100000);
    // Never more than once per pixel the bar moves.
    EXPECT_LE(bar.count, g.barGage->width() + 2);
    EXPECT_EQ(label.count, labelPaints);
    EXPECT_EQ(animation.count, 0);

    // The moves gathered meanwhile reach the screen without another call.
    const int before = bar.count;
    for (int i = 0; i < 200 && bar.count == before; ++i)
        QTest::qWait(10);
    EXPECT_GT(bar.count, before);

    // The same value again paints nothing.
    QTest::qWait(50);
    QApplication::processEvents();
    const int settled = bar.count;
    for (int i = 0; i < 1000; ++i)
        g.DispGageValue("100000");
    QTest::qWait(50);
    EXPECT_EQ(bar.count, settled);
}

// The timer brings the window to the front, but never over a modal box: a
// question or the end-of-run message stays visible with its OK button.
TEST(ProgressWindow, TheTimerDoesNotCoverAModalBox)
{
    GaugeRun run(1);
    frmGauge g(run.ctx);
    g.setFileName("P");
    g.DispGageMax("70");
    g.Show();
    EventCount raised(&g, QEvent::ZOrderChange);
    g.timTimer_Timer();
    EXPECT_EQ(raised.count, 1);

    QDialog box;
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &box);
    g.timTimer_Timer();
    EXPECT_EQ(raised.count, 1);
    box.hide();
    g.timTimer_Timer();
    EXPECT_EQ(raised.count, 2);
}

TEST(ProgressWindow, ConfirmedCancelMayBeTakenOverByTheDriver)
{
    GaugeRun run(1);
    win::ScriptedPrompter prompter;
    prompter.queue(win::Answer::Yes);
    frmGauge g(run.ctx);
    int cancels = 0;
    g.CancelRun = [&] { ++cancels; run.ctx.Break = true; };
    g.Show();
    userClose(g);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(run.ctx.Break);
    EXPECT_FALSE(g.isVisible());
    EXPECT_EQ(testenv::readFile(run.original), QByteArray("half written"));
}

// Enter (either key) on the button that has the focus presses that button,
// as Space does; Enter in the list presses none.
TEST(ChoiceDialogs, EnterPressesTheFocusedButtonOnly)
{
    struct Case {
        const char *what;
        int focus; // a button, or -1 for the list
        Qt::Key key;
        bool open; // the dialog is still open afterwards
        bool doRead;
        int selected; // lines selected afterwards (while open)
    } cases[] = {
        {"全选择 Return", frmChoice::SelectAll, Qt::Key_Return, true, false, 8},
        {"全解除 Enter", frmChoice::ClearAll, Qt::Key_Enter, true, false, 0},
        {"执行 Return", frmChoice::Execute, Qt::Key_Return, false, true, 0},
        {"执行 Enter", frmChoice::Execute, Qt::Key_Enter, false, true, 0},
        {"退出 Return", frmChoice::Quit, Qt::Key_Return, false, false, 0},
        {"list Return", -1, Qt::Key_Return, true, false, 2},
    };
    for (const Case &c : cases) {
        ChoiceModel m = readModel();
        frmReadChoice d(m);
        d.show();
        d.activateWindow();
        clickLine(d, 2);
        clickLine(d, 5, Qt::ControlModifier);
        QWidget *target = c.focus < 0 ? static_cast<QWidget *>(d.lstData0)
                                      : static_cast<QWidget *>(d.cmdOkCancel[size_t(c.focus)]);
        target->setFocus();
        QTest::keyClick(target, c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(d.isVisible(), c.open) << c.what;
        EXPECT_EQ(m.DoRead, c.doRead) << c.what;
        if (c.open) {
            EXPECT_EQ(int(d.lstData0->selectedItems().size()), c.selected) << c.what;
        } else if (c.doRead) {
            ASSERT_EQ(m.SelectedCount(), 2) << c.what;
            EXPECT_EQ(m.SelectedIndex(0), 2) << c.what;
            EXPECT_EQ(m.SelectedIndex(1), 5) << c.what;
        }
    }
}
