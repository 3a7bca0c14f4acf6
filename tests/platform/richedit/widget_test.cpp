// The rich-text box on the offscreen platform: real key and input-method
// events against protected markers, the key-down hook, the window's own
// clipboard shortcuts, and the selection kept in step with the document.
#include "platform/richedit/rich_text_box.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using richedit::CharColor;
using richedit::RichDocument;
using richedit::RichTextBox;

namespace {

// Works through the document's selection, so it leaves the range selected. Tests must place the
// caret or selection again before they send input. The text itself stays as it was, with the range
// now grey and protected.
void protectRange(RichDocument &d, int start, int length)
{
    d.select(start, length);
    d.setSelColor(CharColor::of(128, 128, 128));
    d.setSelProtected(true);
}

// "ab {_m_} cd {_n_} \n": markers at 2-8 and 11-17, paragraph end at 18.
class Box : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.resize(400, 200);
        RichDocument &d = *box.model();
        d.setText(u"ab {_m_} cd {_n_} \nlast"_qs);
        protectRange(d, 2, 7);
        protectRange(d, 11, 7);
        // Read back after the protection is applied, so it is the baseline for "nothing changed".
        // The caret positions in the tests are offsets into this text.
        original = d.text();
    }
    void caret(int pos) { box.model()->setSelStart(pos); }
    QString text() const { return box.model()->text(); }

    RichTextBox box;
    QString original;
};

// One key press with its starting state: caret is the start of the selection and selection its
// length, 0 for a bare caret. The flag changes says whether the document text must differ
// afterwards.
struct KeyCase {
    const char *name;
    int caret;
    int selection;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool changes;
};

// Each case runs on a fresh Box, so an edit in one case cannot shift the offsets used by the next.
class BoxKeys : public Box, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(BoxKeys, KeyFollowsTheProtectionRule)
{
    const KeyCase &c = GetParam();
    box.model()->select(c.caret, c.selection);
    QTest::keyClick(&box, c.key, c.mods);
    EXPECT_EQ(text() != original, c.changes) << text().toStdString();
    // the markers are whole either way
    EXPECT_TRUE(text().contains(u" {_m_} "_qs));
    // The blanks on both sides belong to the protected range, so losing just one of them fails the
    // check as well.
    EXPECT_TRUE(text().contains(u" {_n_} "_qs));
}

// What counts is which characters a key would touch. The first marker covers 2 to 8, so a caret at
// 2 or 9 stands at its edge and may take typing. From 9, Backspace would remove the blank at 8 and
// is refused, while Delete removes the "c" at 9 and is allowed. A selection is refused as soon as
// it holds part of a marker: start 1 with length 3 covers 1 to 3, two of them protected.
INSTANTIATE_TEST_SUITE_P(
    Keys, BoxKeys,
    ::testing::Values(
        KeyCase{"type_inside_marker", 5, 0, Qt::Key_X, Qt::NoModifier, false},
        KeyCase{"alt_letter_inside_marker", 5, 0, Qt::Key_X, Qt::AltModifier, false},
        KeyCase{"meta_letter_inside_marker", 5, 0, Qt::Key_X, Qt::MetaModifier, false},
        KeyCase{"type_right_before_marker", 2, 0, Qt::Key_X, Qt::NoModifier, true},
        KeyCase{"type_right_after_marker", 9, 0, Qt::Key_X, Qt::NoModifier, true},
        KeyCase{"type_after_marker_at_paragraph_end", 18, 0, Qt::Key_X, Qt::NoModifier, true},
        KeyCase{"type_over_selection_with_marker", 1, 3, Qt::Key_X, Qt::NoModifier, false},
        KeyCase{"enter_inside_marker", 4, 0, Qt::Key_Return, Qt::NoModifier, false},
        KeyCase{"backspace_after_marker", 9, 0, Qt::Key_Backspace, Qt::NoModifier, false},
        KeyCase{"backspace_before_marker", 2, 0, Qt::Key_Backspace, Qt::NoModifier, true},
        KeyCase{"backspace_word_after_marker", 9, 0, Qt::Key_Backspace, Qt::ControlModifier, false},
        KeyCase{"backspace_selection_with_marker", 0, 4, Qt::Key_Backspace, Qt::NoModifier, false},
        KeyCase{"delete_before_marker", 2, 0, Qt::Key_Delete, Qt::NoModifier, false},
        KeyCase{"delete_after_marker", 9, 0, Qt::Key_Delete, Qt::NoModifier, true},
        KeyCase{"delete_paragraph_end_after_marker", 18, 0, Qt::Key_Delete, Qt::NoModifier, true},
        KeyCase{"delete_word_before_marker", 2, 0, Qt::Key_Delete, Qt::ControlModifier, false},
        KeyCase{"cut_selection_with_marker", 0, 4, Qt::Key_X, Qt::ControlModifier, false},
        KeyCase{"cut_plain_selection", 9, 2, Qt::Key_X, Qt::ControlModifier, true}),
    [](const auto &info) { return std::string(info.param.name); });

// Text typed at 9 follows the marker's closing blank at 8, whose grey colour and protection it
// could easily inherit. "Q" lands at 9 and "z" at 10, and both must be plain, or the user could
// not edit their own typing.
TEST_F(Box, TypedTextAfterAMarkerIsNotProtected)
{
    caret(9);
    QTest::keyClicks(&box, "Qz");
    EXPECT_EQ(text().mid(9, 2), u"Qz"_qs);
    EXPECT_FALSE(box.model()->isProtectedAt(9));
    EXPECT_FALSE(box.model()->isProtectedAt(10));
    box.model()->select(9, 2);
    EXPECT_EQ(box.model()->selColor(), CharColor::autoColor()); // not the marker's grey
}

// In overwrite mode a key replaces the character after the caret, so the same caret at 2 that
// accepts an insertion must refuse here: the blank at 2 is protected. Replacing "a" with "y" keeps
// the length, so 18 is still the paragraph end for the last step, where "z" goes in ahead of the
// line break.
TEST_F(Box, OverwriteModeNeverTypesOverAMarker)
{
    box.setOverwriteMode(true);
    caret(2); // right before the first marker's opening blank
    QTest::keyClick(&box, Qt::Key_X);
    EXPECT_EQ(text(), original);
    caret(0); // plain text is typed over
    QTest::keyClick(&box, Qt::Key_Y);
    EXPECT_EQ(text(), u"yb {_m_} cd {_n_} \nlast"_qs);
    caret(18); // at the paragraph end nothing is typed over
    QTest::keyClick(&box, Qt::Key_Z);
    EXPECT_EQ(text(), u"yb {_m_} cd {_n_} z\nlast"_qs);
}

TEST_F(Box, PasteFollowsTheRule)
{
    QApplication::clipboard()->setText(u"P"_qs);
    caret(5);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text(), original);
    caret(0);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text(), u"P"_qs + original);
}

TEST_F(Box, InputMethodCommitFollowsTheRule)
{
    // Sends a finished input-method text straight to the box, with no key event involved, so the
    // key handling cannot be what refuses it.
    auto commit = [&](const QString &s) {
        QInputMethodEvent e;
        e.setCommitString(s);
        QApplication::sendEvent(&box, &e);
    };
    caret(4);
    commit(u"评估"_qs);
    EXPECT_EQ(text(), original);
    caret(9);
    commit(u"评估"_qs);
    EXPECT_EQ(text().mid(9, 2), u"评估"_qs);
    // a commit that replaces characters of a marker
    caret(11);
    QInputMethodEvent e(QString(), {});
    e.setCommitString(u"x"_qs, -1, 2);
    QApplication::sendEvent(&box, &e);
    EXPECT_TRUE(text().contains(u" {_m_} "_qs));
}

TEST_F(Box, InputMethodCompositionOverAMarkerChangesNothing)
{
    // starting a composition replaces the selection in a text edit
    auto preedit = [&](const QString &s) {
        // An event with composition text but no commit string: the user is still composing.
        QInputMethodEvent e(s, {});
        QApplication::sendEvent(&box, &e);
    };
    box.model()->select(0, 4); // "ab" and the start of the first marker
    preedit(u"ping"_qs);
    EXPECT_EQ(text(), original);
    // An empty composition text ends the running composition, so the next step starts from a clean
    // state.
    preedit(QString());
    caret(4); // inside a marker
    preedit(u"ping"_qs);
    EXPECT_EQ(text(), original);
    preedit(QString());
    box.model()->select(0, 2); // plain text: the composition replaces it
    preedit(u"ping"_qs);
    // "ab" is gone, but "ping" does not show up: a text edit keeps uncommitted composition text in
    // the layout, outside the document's text.
    EXPECT_EQ(text(), original.mid(2));
}

// Drops are handed to the box the way its viewport hands them on.
class DropBox : public RichTextBox {
public:
    using RichTextBox::canDropAt;
    using RichTextBox::dropEvent;
};

TEST(BoxDrop, DropFollowsTheRule)
{
    DropBox box;
    box.resize(400, 200);
    RichDocument &d = *box.model();
    d.setText(u"ab {_m_} cd"_qs);
    protectRange(d, 2, 7);
    const QString original = d.text();
    box.show();
    // Turns a text position into a viewport point and drops "D" there as a copy. The point is
    // first mapped back to check that it hits the intended position. A failed ASSERT leaves just
    // this lambda, so the test body would still go on to its own checks.
    auto drop = [&](int pos) {
        QTextCursor c(box.document());
        c.setPosition(pos);
        const QPoint at = box.cursorRect(c).center();
        ASSERT_EQ(box.cursorForPosition(at).position(), pos);
        QMimeData data;
        data.setText(u"D"_qs);
        QDropEvent e(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        box.dropEvent(&e);
    };
    drop(5);
    EXPECT_EQ(d.text(), original);
    drop(1);
    // Position 1 lies between "a" and "b", both unprotected; mid(2) is the rest of the text from
    // the marker on.
    EXPECT_EQ(d.text(), u"aDb"_qs + original.mid(2));
}

// The second argument of canDropAt tells a move from a copy. The protected runs cover 0 to 6 and 9
// to 15, with "XY" at 7 and 8 as the only plain text between them. Once "XY" is taken out the runs
// touch, so the drop positions 7, 8 and 9 all collapse to the seam at 7 and are refused. Position
// 17 is the end of the text, after the plain "z".
TEST(BoxDrop, MovingTextNeverLeavesItsDropPointInsideAProtectedRun)
{
    // " {_m_} XY {_n_} ": moving "XY" takes it out first, so a drop right
    // after it would land between the two markers
    DropBox box;
    RichDocument &d = *box.model();
    d.setText(u" {_m_} XY {_n_} z"_qs);
    protectRange(d, 0, 7);
    protectRange(d, 9, 7);
    d.select(7, 2);
    EXPECT_FALSE(box.canDropAt(9, true));
    EXPECT_FALSE(box.canDropAt(7, true));
    EXPECT_FALSE(box.canDropAt(8, true));
    EXPECT_TRUE(box.canDropAt(9, false)); // a copy leaves "XY" where it is
    EXPECT_TRUE(box.canDropAt(17, true));
    EXPECT_FALSE(box.canDropAt(3, true));
    // Moves the "z" at 16 instead. Taking it out leaves "XY" in place, so 7 still has plain text
    // on its right and accepts the drop.
    d.select(16, 1);
    EXPECT_TRUE(box.canDropAt(7, true));
    d.select(5, 3); // holds protected text: never moves
    EXPECT_FALSE(box.canDropAt(17, true));
}

// A text edit begins a drag from a press on selected text, so what the selection looks like right
// after the press decides whether a drag is possible. Each press is released at the same point, so
// no drag starts and the next step begins with the button up.
TEST_F(Box, ProtectedSelectionCannotBeDraggedAway)
{
    box.show();
    auto pointAt = [&](int pos) {
        QTextCursor c(box.document());
        c.setPosition(pos);
        return box.cursorRect(c).center();
    };
    // plain text stays selected under a press (it may be dragged)
    box.model()->select(0, 2);
    QTest::mousePress(box.viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(1));
    EXPECT_EQ(box.model()->selLength(), 2);
    QTest::mouseRelease(box.viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(1));
    // a selection holding a marker turns into a caret: no drag can start
    box.model()->select(0, 9);
    QTest::mousePress(box.viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(5));
    EXPECT_EQ(box.model()->selLength(), 0);
    EXPECT_EQ(box.model()->selStart(), 5);
    QTest::mouseRelease(box.viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(5));
    EXPECT_EQ(text(), original);
}

// The three letters form a single undo step, so one Ctrl+Z removes them all.
TEST_F(Box, UndoKeyTakesBackTyping)
{
    caret(0);
    QTest::keyClicks(&box, "abc");
    ASSERT_EQ(text(), u"abc"_qs + original);
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), original);
}

TEST_F(Box, KeyDownCanSwallowAKey)
{
    int lastShift = -1;
    // The hook gets the key by reference and runs before the box acts on it; setting it to 0 drops
    // the key. The shift value is 1 for Shift and 2 for Ctrl.
    QObject::connect(&box, &RichTextBox::keyDown, [&](int &key, int shift) {
        lastShift = shift;
        if (key == Qt::Key_Q)
            key = 0;
    });
    caret(0);
    QTest::keyClick(&box, Qt::Key_Q);
    EXPECT_EQ(text(), original);
    QTest::keyClick(&box, Qt::Key_W, Qt::ShiftModifier);
    EXPECT_EQ(text().size(), original.size() + 1);
    EXPECT_EQ(lastShift, 1);
    // Ctrl+C types nothing, yet it still passes through the hook.
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(lastShift, 2);
}

// First the model sets the selection and the widget's cursor must follow, then the other way
// round. The model counts start and length while the cursor has start and end, so select(3, 4)
// reads as 3 to 7.
TEST_F(Box, SelectionStaysInStepBothWays)
{
    int moves = 0;
    QObject::connect(box.model(), &RichDocument::selChanged, [&] { ++moves; });
    box.model()->select(3, 4);
    EXPECT_EQ(box.textCursor().selectionStart(), 3);
    EXPECT_EQ(box.textCursor().selectionEnd(), 7);
    QTextCursor c = box.textCursor();
    c.setPosition(10);
    c.setPosition(11, QTextCursor::KeepAnchor);
    box.setTextCursor(c);
    EXPECT_EQ(box.model()->selStart(), 10);
    EXPECT_EQ(box.model()->selLength(), 1);
    // At least one notice for each direction; a lower bound, so extra notices do not fail the
    // test.
    EXPECT_GE(moves, 2);
    QTest::keyClick(&box, Qt::Key_Left);
    EXPECT_EQ(box.model()->selStart(), 10);
    EXPECT_EQ(box.model()->selLength(), 0);
}

// The margin is converted to pixels at 15 units each, so 1500 gives a wrap width of 100. Zero
// means no fixed width, and lines wrap at the widget's edge again.
TEST_F(Box, RightMarginSetsTheLineWidth)
{
    box.model()->setRightMargin(1500);
    EXPECT_EQ(box.lineWrapMode(), QTextEdit::FixedPixelWidth);
    EXPECT_EQ(box.lineWrapColumnOrWidth(), 100);
    box.model()->setRightMargin(0);
    EXPECT_EQ(box.lineWrapMode(), QTextEdit::WidgetWidth);
}

// A window whose Edit menu owns Ctrl+C and Ctrl+X.
TEST(BoxInWindow, OwnerCanTakeTheClipboardKeys)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *box = new RichTextBox(&window);
    layout->addWidget(box);
    int copies = 0;
    int cuts = 0;
    auto *copyAct = new QAction(&window);
    copyAct->setShortcut(QKeySequence::Copy);
    QObject::connect(copyAct, &QAction::triggered, [&] { ++copies; });
    auto *cutAct = new QAction(&window);
    cutAct->setShortcut(QKeySequence::Cut);
    QObject::connect(cutAct, &QAction::triggered, [&] { ++cuts; });
    window.addAction(copyAct);
    window.addAction(cutAct);
    window.show();
    // Window shortcuts fire only in the active window, and the box needs the focus to be offered
    // the keys first. Without both, the counts below would prove nothing.
    window.activateWindow();
    box->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    box->model()->setText(u"hello"_qs);
    box->model()->select(0, 5);

    // by default the box takes the keys itself
    QApplication::clipboard()->clear();
    // The clipboard was emptied just before, so "hello" can only come from this key press.
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copies, 0);
    EXPECT_EQ(QApplication::clipboard()->text(), u"hello"_qs);

    box->setOwnerTakesClipboardKeys(true);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(cuts, 1);
    EXPECT_EQ(box->model()->text(), u"hello"_qs); // the window's commands ran instead
}

} // namespace

namespace {

// The document exists before the box and is declared first, so it also outlives it. Attaching a
// box must not replace the font or the text already there, and a letter typed through the box must
// come out in the document's base font.
TEST(BoxOverDocument, KeepsTheDocumentsBaseFontAndText)
{
    RichDocument doc;
    QFont f(u"宋体"_qs);
    f.setPointSizeF(9);
    doc.setBaseFont(f);
    doc.setText(u"abc"_qs);
    RichTextBox box(&doc);
    EXPECT_EQ(box.model(), &doc);
    EXPECT_EQ(doc.baseFont().family(), u"宋体"_qs);
    EXPECT_EQ(doc.baseFont().pointSizeF(), 9.0);
    EXPECT_EQ(box.toPlainText(), u"abc"_qs);
    doc.setSelStart(3);
    QTest::keyClick(&box, Qt::Key_D);
    EXPECT_EQ(doc.text(), u"abcd"_qs);
    doc.select(3, 1);
    EXPECT_EQ(doc.selFontName(), u"宋体"_qs);
    EXPECT_EQ(doc.selFontSize(), 9.0);
}

} // namespace

namespace {

// The line break is at 5, so "BOLD" starts at 6. Qt itself would take the format at a line start
// from the character after the caret, which is bold and red here. The box must use what stands
// before it, so "x" comes out plain. At 11, the end of "xBOLD", the character before the caret is
// bold and "y" becomes bold too.
TEST(BoxTyping, AtALineStartTypingTakesTheFormatBeforeTheCaret)
{
    RichTextBox box;
    RichDocument &d = *box.model();
    d.setText(u"plain\nBOLD"_qs);
    d.select(6, 4);
    d.setSelBold(true);
    d.setSelColor(CharColor::of(255, 0, 0));
    d.setSelStart(0);
    QTest::keyClick(&box, Qt::Key_Down); // to the start of "BOLD" by a real caret move
    ASSERT_EQ(d.selStart(), 6);
    EXPECT_EQ(d.selBold(), false);
    QTest::keyClick(&box, Qt::Key_X);
    ASSERT_EQ(d.text(), u"plain\nxBOLD"_qs);
    d.select(6, 1);
    EXPECT_EQ(d.selBold(), false);
    EXPECT_EQ(d.selColor(), CharColor::autoColor());
    d.setSelStart(11);
    QTest::keyClick(&box, Qt::Key_Y);
    d.select(11, 1);
    EXPECT_EQ(d.selBold(), true);
}

} // namespace

namespace {

// Choosing a typing format on a caret move must not write to the document, or merely walking
// through the text would mark it as changed and add undo steps.
TEST(BoxTyping, MovingTheCaretChangesNothing)
{
    RichTextBox box;
    RichDocument &d = *box.model();
    d.setText(u"a\n\nb"_qs);
    d.select(0, 1);
    d.setSelBold(true);
    d.setSelStart(0);
    // Taken after the bold is applied, so the setup's own undo steps do not count against the
    // caret moves.
    const int steps = d.document()->availableUndoSteps();
    int changes = 0;
    QObject::connect(&d, &RichDocument::changed, [&] { ++changes; });
    // The three Right presses go from the bold "a" across the empty paragraph at 2 to the "b" at
    // 3, so the caret passes bold text, an empty line and a line start.
    for (Qt::Key k : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End})
        QTest::keyClick(&box, k);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(d.document()->availableUndoSteps(), steps);
}

} // namespace
