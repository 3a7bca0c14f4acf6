/*
 * Drives frmFind through its own controls and reads the outcome from the document, the recorded
 * messages and the stored settings. The window gets its document through FindHost, so a test can
 * swap or remove the active one at any moment. Replace all calls the event pump during its run,
 * and some tests put a function there to act in the middle of it. Histories go from the combo
 * boxes to the user store on closing and come back on opening, so each test starts without a
 * store. The first press of Replacebttn opens the replace row, so tests of replacing press it once
 * before they set the texts.
 */
#include "Report/editor/basRegister.h"
#include "Report/editor/frmFind.h"

#include "platform/richedit/rich_text_box.h"
#include "platform/win/prompter.h"
#include "platform/win/registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace raxo;
using richedit::RichTextBox;

namespace {

// Compared as a whole by notices(), so a change to the wording in the window has to be made here
// too.
const QString kNotice = QStringLiteral("以完成对字符串的搜索！");

// Stands in for the main window. The QPointer turns null by itself when the box is destroyed, so
// the window is not handed a dangling document after a test resets the box.
struct Host : FindHost {
    QPointer<RichTextBox> active;
    RichTextBox *ActiveTextBox() override { return active; }
};

class Find : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Histories written by an earlier test would otherwise fill the combo boxes and change the
        // text chosen on opening.
        QFile::remove(win::userStoreFile());
        box = std::make_unique<RichTextBox>();
        host.active = box.get();
        // An empty pump keeps a replace all run free of outside events. Tests that need something
        // to happen during a run install their own function over it.
        win::setEventPump([] {});
    }
    // Pumps set by tests capture local variables by reference. Those are gone once the test body
    // returns, so the pump must not outlast it.
    void TearDown() override { win::setEventPump(nullptr); }

    richedit::RichDocument &doc() { return *box->model(); }

    // The stored history of a group, "0" upwards to the first missing value.
    static QStringList stored(const QString &group)
    {
        QStringList list;
        // Looks two places past the ten entries a history may hold, so an eleventh stored by
        // mistake would show up in the result.
        for (int i = 0; i < 12; ++i) {
            const QString v = ReadSetting(group, QString::number(i));
            if (IsMissing(v))
                break;
            list << v;
        }
        return list;
    }
    // Writes from "0" upwards and removes nothing. A shorter list stored over a longer one would
    // keep the old tail, so callers start from a deleted store.
    static void store(const QString &group, const QStringList &list)
    {
        for (int i = 0; i < list.size(); ++i)
            WriteSetting(group, QString::number(i), list[i]);
    }
    static QStringList items(const QComboBox *c)
    {
        QStringList l;
        for (int i = 0; i < c->count(); ++i)
            l << c->itemText(i);
        return l;
    }
    // Counts the messages and checks each one on the way, so an unexpected message of another kind
    // fails the test even when the number is right.
    int notices() const
    {
        int n = 0;
        for (const win::Message &m : prompter.messages()) {
            EXPECT_EQ(m.text, kNotice);
            EXPECT_EQ(m.title, QStringLiteral("提示信息"));
            EXPECT_EQ(m.icon, win::Icon::Information);
            ++n;
        }
        return n;
    }

    win::ScriptedPrompter prompter;
    Host host;
    std::unique_ptr<RichTextBox> box;
};

// The control that Tab reaches from w (a combo box's line edit, which hands
// its focus to the combo box, is no stop of its own).
QWidget *nextTab(QWidget *w)
{
    QWidget *n = w->nextInFocusChain();
    // Stopping at w ends the walk when there is no other stop, since the focus chain is a ring.
    // Enabled state is not looked at, so a disabled button still counts; the find-only checks
    // below rely on that for Againbttn.
    while (n != w && (n->focusProxy() || !(n->focusPolicy() & Qt::TabFocus) || !n->isVisible()))
        n = n->nextInFocusChain();
    return n;
}

} // namespace

// Follows one window from the find-only layout to the replace layout. The steps build on each
// other: positions and texts from the first half are compared or reused in the second.
TEST_F(Find, TextsLayoutsAndKeys)
{
    frmFind w(host);
    doc().setText("alpha beta");
    w.ShowFind();
    ASSERT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("查找与替换窗体"));
    EXPECT_EQ(w.Label1[0]->text(), QStringLiteral("查找内容:"));
    EXPECT_EQ(w.Label1[1]->text(), QStringLiteral("替换为:"));
    EXPECT_EQ(w.Check1->text(), QStringLiteral("区分大小写"));
    EXPECT_EQ(w.Check2->text(), QStringLiteral("全字匹配"));
    EXPECT_EQ(w.Againbttn->text(), QStringLiteral("下一个(&N)"));
    EXPECT_EQ(w.Cancelbttn->text(), QStringLiteral("取消(&C)"));
    EXPECT_EQ(w.Allbttn->text(), QStringLiteral("全替换(&A)"));
    EXPECT_TRUE(w.Againbttn->isDefault());
    EXPECT_TRUE(w.cboFind->isEditable());
    EXPECT_TRUE(w.cboReplace->isEditable());

    // Find-only layout: no replace row, "替换..." only opens it.
    EXPECT_FALSE(w.IsReplaceLayout());
    EXPECT_FALSE(w.cboReplace->isVisible());
    EXPECT_FALSE(w.Label1[1]->isVisible());
    EXPECT_FALSE(w.Allbttn->isVisible());
    // The document has no selection and the store is empty, so there is no text to search for yet.
    EXPECT_FALSE(w.Againbttn->isEnabled());
    EXPECT_EQ(w.Replacebttn->text(), QStringLiteral("替换..."));
    EXPECT_TRUE(w.Replacebttn->isEnabled());
    EXPECT_EQ(nextTab(w.cboFind), w.Check1);
    EXPECT_EQ(nextTab(w.Check2), w.Againbttn);
    // Kept to show later that opening the replace row pushes the check boxes down to make room.
    const int findOnlyCheckY = w.Check1->y();

    w.cboFind->setEditText("alpha");
    w.cboReplace->setEditText("gamma");
    const QString before = doc().text();
    w.Replacebttn->click();
    EXPECT_EQ(doc().text(), before) << "the first press only opens the replace row";
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_TRUE(w.IsReplaceLayout());
    EXPECT_EQ(w.Replacebttn->text(), QStringLiteral("替换(&R)"));
    EXPECT_TRUE(w.cboReplace->isVisible());
    EXPECT_TRUE(w.Allbttn->isVisible());
    EXPECT_GT(w.Check1->y(), findOnlyCheckY);
    EXPECT_GT(w.Check1->y(), w.cboReplace->y());
    EXPECT_EQ(nextTab(w.cboFind), w.cboReplace);
    EXPECT_EQ(nextTab(w.cboReplace), w.Check1);
    EXPECT_EQ(nextTab(w.Againbttn), w.Cancelbttn);
    EXPECT_EQ(nextTab(w.Replacebttn), w.Allbttn);

    // The replace buttons need both texts, trimmed; find next the find text.
    struct Case { const char *find; const char *with; bool again, replace; } cases[] = {
        {"alpha", "gamma", true, true},
        {"alpha", "   ", true, false},
        {"  ", "gamma", false, false},
        {"", "", false, false},
    };
    // Editing either text must update the buttons at once. With "alpha" and three blanks, find
    // next stays enabled while both replace buttons go off, so a match cannot be replaced by
    // nothing.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.find) + "|" + c.with);
        w.cboFind->setEditText(QString::fromUtf8(c.find));
        w.cboReplace->setEditText(QString::fromUtf8(c.with));
        EXPECT_EQ(w.Againbttn->isEnabled(), c.again);
        EXPECT_EQ(w.Replacebttn->isEnabled(), c.replace);
        EXPECT_EQ(w.Allbttn->isEnabled(), c.replace);
    }

    // Enter is find next; Esc closes.
    w.cboFind->setEditText("beta");
    doc().setSelStart(0);
    // The key goes to the line edit inside the combo box and must still reach the default button.
    // From caret 0 in "alpha beta" the match starts at 6 and is 4 long.
    QTest::keyClick(w.cboFind->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(doc().selStart(), 6);
    EXPECT_EQ(doc().selLength(), 4);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

// The find text comes from the selection if it is not blank after trimming, otherwise from the
// newest history entry. The replace text comes from its history in either case.
TEST_F(Find, OpeningTakesTheSelectionOrTheLatestHistoryEntry)
{
    struct Case {
        const char *name;
        int selStart, selLength;
        QStringList findHistory, replaceHistory;
        QString findText, replaceText;
        bool again;
    } cases[] = {
        {"selection, trimmed", 5, 7, {"old"}, {}, "beta", "", true},
        {"blank selection takes the latest entry", 5, 1, {"old", "older"}, {"new"}, "old", "new", true},
        {"caret, no history", 2, 0, {}, {}, "", "", false},
    };
    // In "alpha beta  gamma", 7 characters from 5 are " beta  ", which trims to "beta". One
    // character from 5 is a blank, so "old" from the history is taken instead.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(win::userStoreFile());
        store(settings::FindList, c.findHistory);
        store(settings::ReplaceList, c.replaceHistory);
        doc().setText("alpha beta  gamma");
        doc().select(c.selStart, c.selLength);
        frmFind w(host);
        w.ShowFind();
        EXPECT_EQ(w.cboFind->currentText(), c.findText);
        EXPECT_EQ(w.cboReplace->currentText(), c.replaceText);
        // The list must equal the stored history even when the text came from the selection:
        // opening the window does not record anything, searching does.
        EXPECT_EQ(items(w.cboFind), c.findHistory);
        EXPECT_EQ(items(w.cboReplace), c.replaceHistory);
        EXPECT_EQ(w.Againbttn->isEnabled(), c.again);
        w.close();
    }

    // With a selection the first search finds the next occurrence after it.
    doc().setText("beta beta beta");
    doc().select(0, 4);
    frmFind w(host);
    w.ShowFind();
    // The selected "beta" at 0 is the source of the find text, so finding it again would look like
    // no progress. The search starts behind it and stops at 5.
    w.Againbttn->click();
    EXPECT_EQ(doc().selStart(), 5);
}

// A second ShowFind on a visible window must not read the selection or the history again, or it
// would overwrite what the user has typed.
TEST_F(Find, ShowingAnOpenWindowOnlyBringsItForward)
{
    doc().setText("alpha beta");
    doc().select(0, 5);
    frmFind w(host);
    w.ShowFind();
    w.cboFind->setEditText("typed");
    w.Check1->setChecked(true);
    // Selects "beta", which would become the find text if the window were opened afresh.
    doc().select(6, 4);
    w.ShowFind();
    EXPECT_EQ(w.cboFind->currentText(), "typed");
    EXPECT_TRUE(w.Check1->isChecked());
}

// Without a document ShowFind leaves the window hidden. Presses on its buttons must then pass
// without a message or an access to the null box.
TEST_F(Find, NoDocumentNoWindow)
{
    host.active = nullptr;
    frmFind w(host);
    w.ShowFind();
    EXPECT_FALSE(w.isVisible());
    w.Againbttn->click();
    w.Allbttn->click();
    EXPECT_TRUE(prompter.messages().empty());
}

// Each case presses find next once per expected hit and then twice more, so both the order of
// matches and the behaviour at the end are covered.
TEST_F(Find, FindNextSearchesForwardWithTheOptionsAndNeverWraps)
{
    const QString text = QStringLiteral("Cat cat CAT concat cat");
    struct Case {
        const char *name;
        QString what;
        bool matchCase, wholeWord;
        int caret;
        std::vector<int> hits; // successive matches, then the notice
    } cases[] = {
        {"any case", "cat", false, false, 0, {0, 4, 8, 15, 19}},
        {"match case", "cat", true, false, 0, {4, 15, 19}},
        {"whole word", "cat", false, true, 0, {0, 4, 8, 19}},
        {"both", "CAT", true, true, 0, {8}},
        {"from the caret, no wrap", "cat", false, false, 10, {15, 19}},
        {"find text trimmed", "  cat ", true, false, 16, {19}},
        {"not there", "dog", false, false, 0, {}},
    };
    // The text has matches at 0, 4, 8, 15 (inside "concat") and 19. Match case drops 0 and 8,
    // whole word drops 15. Caret 10 lies inside "CAT", so the next hit is 15.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        doc().setText(text);
        doc().setSelStart(c.caret);
        frmFind w(host);
        w.ShowFind();
        w.cboFind->setEditText(c.what);
        w.Check1->setChecked(c.matchCase);
        w.Check2->setChecked(c.wholeWord);
        // Match case adds 4 and whole word adds 2, so both together give 6.
        EXPECT_EQ(w.SearchOptions(), (c.matchCase ? 4 : 0) + (c.wholeWord ? 2 : 0));
        for (int hit : c.hits) {
            w.Againbttn->click();
            EXPECT_EQ(doc().selStart(), hit);
            EXPECT_EQ(doc().selLength(), c.what.trimmed().size());
        }
        EXPECT_TRUE(prompter.messages().empty());
        // At the end: the notice, every press, and the selection stays.
        const int selStart = doc().selStart(), selLength = doc().selLength();
        // By now the selection is on the last hit, or is still the caret if there was none.
        // Neither press may move it.
        w.Againbttn->click();
        w.Againbttn->click();
        EXPECT_EQ(notices(), 2);
        EXPECT_EQ(doc().selStart(), selStart);
        EXPECT_EQ(doc().selLength(), selLength);
        w.close();
    }
}

// Characters with a meaning in regular expressions or wildcards must stand for themselves. As a
// pattern "a.c" would match "abc" at 0, but the literal text is first found at 4.
TEST_F(Find, UserTextIsSearchedLiterally)
{
    const QString text = QStringLiteral("abc a.c a*c [a] x\\d (y)+ ^$ a?");
    struct Case { QString what; int hit; } cases[] = {
        {".", 5},     {"a.c", 4},   {"*", 9},  {"a*c", 8},   {"[a]", 12}, {"[", 12},
        {"\\d", 17},  {"\\", 17},   {"(y)+", 20}, {"^$", 25}, {"?", 29},  {"a.", 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        doc().setText(text);
        frmFind w(host);
        w.ShowFind();
        w.cboFind->setEditText(c.what);
        w.Againbttn->click();
        EXPECT_EQ(doc().selStart(), c.hit);
        EXPECT_EQ(doc().selText(), c.what);
        w.close();
    }
    // Replace all with them: only the literal occurrences change.
    doc().setText("a.c abc a.c");
    frmFind w(host);
    w.ShowFind();
    w.Replacebttn->click();
    w.cboFind->setEditText("a.c");
    w.cboReplace->setEditText("\\1$&");
    // Both sides are tested at once: "abc" in the middle must survive the find text, and "\1$&"
    // must be inserted as it stands instead of being expanded to a group or the match.
    w.Allbttn->click();
    EXPECT_EQ(doc().text(), "\\1$& abc \\1$&");
}

// A press of Replacebttn first replaces the selection if it equals the find text, then searches
// on. If the selection differs, nothing is replaced and the press acts as find next.
TEST_F(Find, ReplaceComparesTheSelectionWithTheTrimmedFindText)
{
    struct Case {
        const char *name;
        QString find;
        bool matchCase;
        int selStart, selLength;
        QString after;
        int selAfter; // where the following find leaves the selection
    } cases[] = {
        {"find text with blanks around it", " cat  ", false, 0, 3, "dog cat", 4},
        {"differs only in case, match case on", "CAT", true, 0, 3, "dog cat", -1},
        {"differs only in case", "CAT", false, 0, 3, "dog cat", 4},
        {"another selection only finds", "cat", false, 1, 2, "cat cat", 4},
        {"caret only finds", "cat", false, 0, 0, "cat cat", 0},
    };
    // The comparison with the selection ignores case even when match case is on: "CAT" replaces
    // the selected "cat". The search that follows does obey the option, finds no "CAT" in "dog
    // cat" and ends with the notice, marked by selAfter -1.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        doc().setText("cat cat");
        doc().select(c.selStart, c.selLength);
        frmFind w(host);
        w.ShowFind();
        // Opens the replace row; the later press is the one that replaces.
        w.Replacebttn->click();
        w.cboFind->setEditText(c.find);
        w.cboReplace->setEditText("  dog ");
        w.Check1->setChecked(c.matchCase);
        w.Replacebttn->click();
        EXPECT_EQ(doc().text(), c.after);
        if (c.selAfter >= 0) {
            EXPECT_EQ(doc().selStart(), c.selAfter);
            EXPECT_EQ(doc().selLength(), 3);
        } else {
            EXPECT_EQ(notices(), 1); // "CAT" with match case is not in "dog cat"
        }
        w.close();
    }

    // Pressing on through a document replaces one occurrence per press.
    prompter.clear();
    doc().setText("cat, cat; cat");
    doc().setSelStart(0);
    frmFind w(host);
    w.ShowFind();
    w.Replacebttn->click();
    w.cboFind->setEditText("cat ");
    w.cboReplace->setEditText("dog");
    // Selects the first "cat", so that the first replace press has something to replace. Each
    // press then replaces one and selects the next; the third finds no further match and brings
    // the single notice.
    w.Againbttn->click();
    for (int i = 0; i < 3; ++i)
        w.Replacebttn->click();
    EXPECT_EQ(doc().text(), "dog, dog; dog");
    EXPECT_EQ(notices(), 1);
}

// A run starts at the top wherever the caret is, takes the matches from left to right and ends
// with one notice, even if nothing was found.
TEST_F(Find, ReplaceAllFromTheTopToTheNotice)
{
    struct Case {
        const char *name;
        QString text, find, with;
        bool matchCase;
        QString after;
    } cases[] = {
        {"caret at the end", "ab ab ab", "ab", "x", false, "x x x"},
        {"a replacement holding the text", "a-a", "a", "aa", false, "aa-aa"},
        {"matches that touch", "abab", "ab", "x", false, "xx"},
        {"match case", "ab AB ab", "ab", "x", true, "x AB x"},
        {"any case", "ab AB aB", "AB", "x", false, "x x x"},
        {"nothing found", "ab", "cd", "x", false, "ab"},
        {"texts trimmed", "a b", " a ", " c ", false, "c b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        doc().setText(c.text);
        // With the caret at the end, a run that started from the caret would find nothing.
        doc().setSelStart(doc().length());
        frmFind w(host);
        w.ShowFind();
        w.Replacebttn->click();
        w.cboFind->setEditText(c.find);
        w.cboReplace->setEditText(c.with);
        w.Check1->setChecked(c.matchCase);
        w.Allbttn->click();
        // The search must go on behind the inserted text. In "a-a" with "aa" for "a", looking at
        // the inserted letters again would find "a" without end; going on behind them gives
        // "aa-aa".
        EXPECT_EQ(doc().text(), c.after);
        EXPECT_EQ(notices(), 1);
        w.close();
    }
}

// Markers are protected text, so a match inside one cannot be changed. The run has to step over
// it, or it would meet the same match again and again.
TEST_F(Find, ReplaceAllLeavesMarkersAloneAndEnds)
{
    doc().setText("x ");
    doc().setSelStart(2);
    ASSERT_EQ(doc().insertMarker("x"), richedit::MarkerResult::Done);
    doc().setSelStart(doc().length());
    // Puts a plain "x" behind the marker as well, so the run must get past the protected match to
    // reach the last one.
    doc().setSelText("x");
    const QString marker = richedit::RichDocument::markerText("x");
    ASSERT_EQ(doc().text(), "x " + marker + "x");

    frmFind w(host);
    w.ShowFind();
    w.Replacebttn->click();
    w.cboFind->setEditText("x");
    w.cboReplace->setEditText("yy");
    w.Allbttn->click();
    EXPECT_EQ(doc().text(), "yy " + marker + "yy");
    EXPECT_EQ(notices(), 1);
    const int start = doc().text().indexOf(marker);
    // Equal text is not enough: each character of the marker must also still be protected after
    // the replacements around it.
    for (int i = 0; i < marker.size(); ++i)
        EXPECT_TRUE(doc().isProtectedAt(start + i)) << i;

    // A text that lies wholly inside a marker is found but never replaced.
    prompter.clear();
    w.cboFind->setEditText("{_x_}");
    w.cboReplace->setEditText("z");
    w.Allbttn->click();
    EXPECT_EQ(doc().text(), "yy " + marker + "yy");
    EXPECT_EQ(notices(), 1);
}

// The document is chosen once, when the run starts. Asking the host again for each match would
// move the run into the other document, which holds the same text to make that visible.
TEST_F(Find, ReplaceAllStaysWithItsDocument)
{
    RichTextBox other;
    other.model()->setText("ab ab ab");
    doc().setText("ab ab ab");

    frmFind w(host);
    w.ShowFind();
    w.Replacebttn->click();
    w.cboFind->setEditText("ab");
    w.cboReplace->setEditText("x");
    // Another document becomes active while the run lets events through.
    int passes = 0;
    win::setEventPump([&] {
        // Only the first pass switches, so the rest of the run takes place with the other document
        // active.
        if (++passes == 1)
            host.active = &other;
    });
    w.Allbttn->click();
    EXPECT_EQ(doc().text(), "x x x");
    EXPECT_EQ(other.model()->text(), "ab ab ab");
    EXPECT_EQ(notices(), 1);
}

// If the document is destroyed in the middle of a run, the run must stop without touching it again
// and without moving to the one that is active now.
TEST_F(Find, ReplaceAllEndsWhenItsDocumentCloses)
{
    RichTextBox other;
    other.model()->setText("ab ab ab");
    doc().setText("ab ab ab");

    frmFind w(host);
    w.ShowFind();
    w.Replacebttn->click();
    w.cboFind->setEditText("ab");
    w.cboReplace->setEditText("x");
    int passes = 0;
    win::setEventPump([&] {
        if (++passes == 1) {
            // Destroys the box and its document while the replace all call is still on the stack.
            box.reset();
            host.active = &other;
        }
    });
    w.Allbttn->click();
    // A single pass shows that the run stopped right after the document went, instead of looping
    // on.
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(other.model()->text(), "ab ab ab");
    EXPECT_TRUE(prompter.messages().empty()) << "no notice of a search that did not finish";
    EXPECT_TRUE(w.isVisible());
}

// Checks PushedHistory on plain lists, without a window. The text is trimmed and put on top, an
// equal entry further down is removed, and the list is cut to ten.
TEST_F(Find, HistoryOrderAndLength)
{
    const QStringList ten{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    struct Case {
        const char *name;
        QStringList before;
        QString text;
        QStringList after;
    } cases[] = {
        {"into an empty list", {}, " a ", {"a"}},
        {"new text on top", {"a", "b"}, "c", {"c", "a", "b"}},
        {"older entry moves up", {"a", "b", "c", "d"}, "c", {"c", "a", "b", "d"}},
        {"top entry stays", {"a", "b"}, "a", {"a", "b"}},
        {"trailing blank is the same entry", {"a", "b"}, "b ", {"b", "a"}},
        {"case makes another entry", {"a", "b"}, "B", {"B", "a", "b"}},
        {"the tenth falls off", ten, "new", QStringList{"new"} + ten.mid(0, 9)},
        {"the last of ten moves up", ten, "9", QStringList{"9"} + ten.mid(0, 9)},
        {"entries after a blank one are not kept", {"a", "", "b"}, "c", {"c", "a"}},
    };
    for (const Case &c : cases) {
        // With ten entries, "new" pushes out "9", while pushing "9" only moves it, so both keep
        // "0" to "8" below the top. A blank entry ends the old list: "a", "", "b" plus "c" leaves
        // "c", "a".
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PushedHistory(c.before, c.text), c.after);
    }
}

// While the window is open the combo boxes hold the current histories and the store keeps the old
// ones. Closing writes them, opening reads them.
TEST_F(Find, HistoriesAreStoredOnClosingAndReadOnOpening)
{
    doc().setText("one two three four");
    store(settings::FindList, {"three", "zz"});
    frmFind w(host);
    w.ShowFind();
    w.Replacebttn->click();
    for (const char *what : {"two", "one ", "TWO"}) {
        w.cboFind->setEditText(what);
        // Back to the top each time, because a search does not wrap and "one" comes before "two".
        doc().setSelStart(0);
        w.Againbttn->click();
    }
    EXPECT_EQ(items(w.cboFind), (QStringList{"TWO", "one", "two", "three", "zz"}));
    EXPECT_EQ(w.cboFind->currentText(), "TWO");
    EXPECT_TRUE(stored(settings::FindList) == (QStringList{"three", "zz"})) << "stored only on closing";

    // Replace and replace all record the replace text, not the find text.
    w.cboFind->setEditText("four");
    w.cboReplace->setEditText(" 4 ");
    // Records "4" as replace text but leaves "four" out of the find history, as the list stored on
    // closing shows.
    w.Allbttn->click();
    w.cboReplace->setEditText("3");
    w.cboFind->setEditText("three");
    // Searching for "three" moves it from fourth place to the top of the find list, ahead of
    // "TWO".
    w.Replacebttn->click();
    EXPECT_EQ(items(w.cboReplace), (QStringList{"3", "4"}));
    EXPECT_EQ(items(w.cboFind).front(), "three");

    w.Cancelbttn->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(stored(settings::FindList), (QStringList{"three", "TWO", "one", "two", "zz"}));
    EXPECT_EQ(stored(settings::ReplaceList), (QStringList{"3", "4"}));

    // Reopened: the histories are back, the most recent chosen.
    doc().setSelStart(0);
    // The selection was collapsed first, so the find text comes from the history and not from the
    // document. The window returns in the find-only layout although it was closed with the replace
    // row open.
    w.ShowFind();
    EXPECT_FALSE(w.IsReplaceLayout());
    EXPECT_EQ(items(w.cboFind), stored(settings::FindList));
    EXPECT_EQ(w.cboFind->currentText(), "three");
    EXPECT_EQ(w.cboReplace->currentText(), "3");
}

// Each way out must lead through the same storing step, so each round starts with an empty store
// and expects the one text searched for.
TEST_F(Find, EveryWayOfClosingStoresTheHistories)
{
    enum How { CancelButton, Escape, CloseBox, LastDocument };
    for (How how : {CancelButton, Escape, CloseBox, LastDocument}) {
        SCOPED_TRACE(int(how));
        QFile::remove(win::userStoreFile());
        doc().setText("alpha");
        doc().select(0, 5);
        frmFind w(host);
        w.ShowFind();
        w.Againbttn->click();
        switch (how) {
        case CancelButton: w.Cancelbttn->click(); break;
        case Escape: QTest::keyClick(&w, Qt::Key_Escape); break;
        case CloseBox: w.close(); break;
        case LastDocument:
            // The document is already gone when the window is told, so storing the histories must
            // not depend on an active box.
            host.active = nullptr;
            w.LastDocumentClosed();
            break;
        }
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(stored(settings::FindList), QStringList{"alpha"});
        // The next round needs the document again to open its window.
        host.active = box.get();
    }
}

// None of the texts occurs in "w", so this also shows that a search records its text even when it
// finds nothing. Of "t0" to "t11" the two oldest fall off, leaving "t11" down to "t2".
TEST_F(Find, TenEntriesAtMostAreStored)
{
    doc().setText("w");
    frmFind w(host);
    w.ShowFind();
    for (int i = 0; i < 12; ++i) {
        w.cboFind->setEditText(QStringLiteral("t%1").arg(i));
        w.Againbttn->click();
    }
    w.close();
    const QStringList list = stored(settings::FindList);
    ASSERT_EQ(list.size(), 10);
    EXPECT_EQ(list.front(), "t11");
    EXPECT_EQ(list.back(), "t2");
}

TEST_F(Find, ReplaceAllIsNotStartedTwiceAndSurvivesItsWindow)
{
    // Pressed again while the first run lets events through: one run.
    doc().setText("ab ab ab");
    {
        frmFind w(host);
        w.ShowFind();
        w.Replacebttn->click();
        w.cboFind->setEditText("ab");
        w.cboReplace->setEditText("abab");
        // Presses the button again on every pass of the run. A second run would find "ab" inside
        // the "abab" already inserted and make it longer, and would bring its own notice.
        win::setEventPump([&] { w.Allbttn->click(); });
        w.Allbttn->click();
        EXPECT_EQ(doc().text(), "abab abab abab");
        EXPECT_EQ(notices(), 1);
    }

    // The window goes (the program closes) in the middle of a run.
    prompter.clear();
    doc().setText("ab ab ab");
    // Created on the heap because the pump deletes it during the run.
    auto *w = new frmFind(host);
    w->ShowFind();
    w->Replacebttn->click();
    w->cboFind->setEditText("ab");
    w->cboReplace->setEditText("x");
    win::setEventPump([&] { delete w; w = nullptr; });
    // Fetched before the click, since w is null by the time the click returns.
    QPushButton *all = w->Allbttn;
    all->click();
    EXPECT_EQ(w, nullptr);
    // The pump first runs after one replacement, so exactly one "ab" has changed when the window
    // goes. The run must then end without using its deleted members or showing a notice.
    EXPECT_EQ(doc().text(), "x ab ab");
    EXPECT_TRUE(prompter.messages().empty());
}

// The window's access keys press its own buttons even where the main
// window's menu bar uses the same letter ("辅助(&A)" and "全替换(&A)").
TEST_F(Find, AccessKeysPressTheWindowsButtonsBeforeTheMenuBar)
{
    QMainWindow main;
    QMenu *assist = main.menuBar()->addMenu(QStringLiteral("辅助(&A)"));
    assist->addAction(QStringLiteral("环境设定(&D)..."));
    int menusShown = 0;
    QObject::connect(assist, &QMenu::aboutToShow, [&] { ++menusShown; });
    main.show();
    // Access keys are matched against windows on screen, so the main window must really be shown
    // before it can compete for the letter.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    struct Case {
        const char *name;
        Qt::Key key;
        QString after;
        int selStart;
    } cases[] = {
        {"Alt+N finds the next", Qt::Key_N, "ab ab ab", 3},
        {"Alt+R replaces the selection and finds the next", Qt::Key_R, "x ab ab", 2},
        {"Alt+A replaces all", Qt::Key_A, "x x x", 5},
    };
    // The first "ab" is selected. Alt+N moves on to 3; Alt+R shortens the text to "x ab ab" and
    // finds the next at 2; Alt+A ends with the caret at 5, behind the last "x".
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        menusShown = 0;
        doc().setText("ab ab ab");
        doc().setSelStart(0);
        doc().setSelLength(2);
        // The main window is the parent here, which is what brings its menu bar into play for keys
        // pressed in this window.
        frmFind w(host, &main);
        w.ShowFind();
        w.Replacebttn->click();
        w.cboFind->setEditText("ab");
        w.cboReplace->setEditText("x");
        w.activateWindow();
        // Access keys depend on which window is active, so it is set directly instead of waiting
        // for the window system to grant it.
        QApplication::setActiveWindow(&w);
        ASSERT_EQ(QApplication::activeWindow(), &w);
        w.cboFind->setFocus();
        int clicks = 0;
        // Counts clicks on the three buttons together, so a key that pressed two of them, or one
        // twice, would be noticed.
        for (QPushButton *b : {w.Againbttn, w.Replacebttn, w.Allbttn})
            QObject::connect(b, &QPushButton::clicked, [&] { ++clicks; });
        QTest::keyClick(w.cboFind->lineEdit(), c.key, Qt::AltModifier);
        // A button pressed by its access key shows the press before it acts.
        EXPECT_TRUE(QTest::qWaitFor([&] { return clicks > 0; }, 2000)) << "no button was pressed";
        // A menu opened by mistake would keep taking the keys and spoil the following cases as
        // well, so open popups are closed before the checks.
        for (QWidget *popup = QApplication::activePopupWidget(); popup; popup = QApplication::activePopupWidget())
            popup->close();
        EXPECT_EQ(menusShown, 0) << "the menu bar took the key";
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(doc().text(), c.after);
        EXPECT_EQ(doc().selStart(), c.selStart);
        EXPECT_EQ(w.cboFind->currentText(), QStringLiteral("ab")) << "the key was typed into the box";
        w.close();
    }
}
