// The grid control driven the way a user drives it: real key and mouse events
// through QTest on the offscreen platform.
#include "platform/spread/grid.h"

#include "tests/support/test_env.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

using spread::Block;
using spread::Grid;

namespace {

// Ctrl, Shift and Alt have key events of their own, as on Windows.
bool isModifierKey(int keyCode)
{
    return keyCode == spread::vk::Shift || keyCode == spread::vk::Control || keyCode == spread::vk::Menu;
}

struct Cell {
    int col;
    int row;
    bool operator==(const Cell &) const = default;
};

// A window holding a grid of 10 rows and 6 columns: column 1 frozen caption
// text (at most 5 typed characters), 2 integer 0..100, 3 combo list, 4 plain
// text, 5 hidden, 6 text. Rows 1 to 5 are unlocked, the rest locked. Beside
// the grid a line edit stands for "elsewhere in the window", and the menu
// bar carries Edit commands with the usual shortcuts.
class GridFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = new QMainWindow;
        auto *central = new QWidget(window);
        auto *layout = new QVBoxLayout(central);
        grid = new Grid(central);
        elsewhere = new QLineEdit(central);
        layout->addWidget(grid);
        layout->addWidget(elsewhere);
        window->setCentralWidget(central);
        editMenu = window->menuBar()->addMenu(QStringLiteral("编辑"));
        for (const auto &[name, key] : {std::pair{"copy", QKeySequence(QKeySequence::Copy)},
                                        std::pair{"paste", QKeySequence(QKeySequence::Paste)},
                                        std::pair{"cut", QKeySequence(QKeySequence::Cut)},
                                        std::pair{"delete", QKeySequence(Qt::Key_Delete)}}) {
            QAction *a = editMenu->addAction(QString::fromLatin1(name));
            a->setShortcut(key);
            QObject::connect(a, &QAction::triggered, [this, what = name] { menuRuns.push_back(what); });
        }

        grid->setMaxCols(6);
        grid->setMaxRows(10);
        grid->setColsFrozen(1);
        grid->setCellTypeEdit(1, 5);
        grid->setCellTypeInteger(2, 0, 100);
        grid->setCellTypeComboList(3, {QStringLiteral("文本"), QStringLiteral("整数"), QStringLiteral("小数"),
                                       QStringLiteral("日期")});
        grid->setColHidden(5, true);
        const QStringList captions = {QStringLiteral("名称"), QStringLiteral("输入宽度"), QStringLiteral("类型"),
                                      QStringLiteral("合计"), QString(), QStringLiteral("打印字段")};
        for (int c = 1; c <= 6; ++c) {
            grid->setText(c, 0, captions[c - 1]);
            grid->setColWidth(c, 10);
        }
        grid->lockBlock(-1, 1, -1, 5, false);

        QObject::connect(grid, &Grid::change, [this](int c, int r) {
            changes.push_back({c, r});
            log << QStringLiteral("change");
        });
        window->resize(700, 420);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    void TearDown() override
    {
        delete window;
        QGuiApplication::clipboard()->clear();
    }

    QTableView *viewOf(int col) const { return grid->viewOf(col); }
    QPoint centre(int col, int row) const { return grid->cellRect(col, row).center(); }
    void click(int col, int row, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(viewOf(col)->viewport(), Qt::LeftButton, mods, centre(col, row));
    }
    // A double click as the window system delivers it: press, release, then
    // the double-click event.
    void doubleClick(int col, int row)
    {
        click(col, row);
        QTest::mouseDClick(viewOf(col)->viewport(), Qt::LeftButton, {}, centre(col, row));
    }
    void clickRowHeader(int row, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(grid->rowHeader()->viewport(), Qt::LeftButton, mods, grid->rowHeaderRect(row).center());
    }
    // Types into whatever has the focus (after the first key an editor may
    // have opened and taken it).
    void type(const QString &text)
    {
        for (QChar ch : text)
            QTest::keyClicks(QApplication::focusWidget(), QString(ch));
    }
    // The editor commits Enter through a queued call: let it run.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(QApplication::focusWidget(), k, mods);
        QApplication::processEvents();
    }

    QMainWindow *window = nullptr;
    Grid *grid = nullptr;
    QLineEdit *elsewhere = nullptr;
    QMenu *editMenu = nullptr;
    std::vector<Cell> changes;
    std::vector<const char *> menuRuns;
    QStringList log;
};

TEST_F(GridFixture, ProgramWritesAreKeptVerbatimAndRaiseNoChange)
{
    struct Case {
        int col;
        QString text;
    };
    const std::vector<Case> cases = {
        {1, QStringLiteral("far longer than five characters")}, // edit limit applies to typing only
        {2, QStringLiteral("not a number")},                    // integer column
        {2, QStringLiteral("999999")},                           // out of range
        {3, QStringLiteral("8")},                                // not one of the list's texts
        {4, QStringLiteral("  blanks kept  ")},
        {5, QStringLiteral("hidden \\ value")},
        {6, QStringLiteral("打印\\标题")},
    };
    for (const Case &c : cases) {
        grid->setText(c.col, 7, c.text); // a locked row takes program writes too
        bool nonEmpty = false;
        EXPECT_EQ(grid->text(c.col, 7, &nonEmpty), c.text) << c.col;
        EXPECT_TRUE(nonEmpty);
    }
    bool nonEmpty = true;
    EXPECT_EQ(grid->text(4, 8, &nonEmpty), QString());
    EXPECT_FALSE(nonEmpty);
    QString value;
    EXPECT_TRUE(grid->getText(4, 7, value));
    EXPECT_EQ(value, QStringLiteral("  blanks kept  "));
    EXPECT_EQ(grid->text(2, 0), QStringLiteral("输入宽度"));
    EXPECT_TRUE(changes.empty());

    // Opening and leaving an editor without typing keeps a long text whole.
    grid->setText(1, 2, QStringLiteral("a caption of twenty"));
    doubleClick(1, 2);
    ASSERT_TRUE(grid->isEditing());
    key(Qt::Key_Return);
    EXPECT_FALSE(grid->isEditing());
    EXPECT_EQ(grid->text(1, 2), QStringLiteral("a caption of twenty"));
    EXPECT_TRUE(changes.empty());
}

TEST_F(GridFixture, UserEditRaisesOneChangeOnlyWhenTheTextChanged)
{
    click(6, 2);
    type(QStringLiteral("hello"));
    ASSERT_TRUE(grid->isEditing());
    EXPECT_TRUE(changes.empty()); // not before the edit is stored
    key(Qt::Key_Return);
    EXPECT_EQ(grid->text(6, 2), QStringLiteral("hello"));
    EXPECT_EQ(changes, (std::vector<Cell>{{6, 2}}));

    // The same text again, and an edit given up with Escape: no Change.
    changes.clear();
    key(Qt::Key_F2);
    key(Qt::Key_Return);
    type(QStringLiteral("x"));
    key(Qt::Key_Escape);
    EXPECT_EQ(grid->text(6, 2), QStringLiteral("hello"));
    EXPECT_TRUE(changes.empty());

    // Typing stops at the edit length.
    click(1, 3);
    type(QStringLiteral("abcdefgh"));
    key(Qt::Key_Return);
    EXPECT_EQ(grid->text(1, 3), QStringLiteral("abcde"));
    EXPECT_EQ(changes, (std::vector<Cell>{{1, 3}}));
}

TEST_F(GridFixture, LockedCellsOpenNoEditor)
{
    grid->setText(6, 7, QStringLiteral("fixed"));
    click(6, 7);
    type(QStringLiteral("z"));
    doubleClick(6, 7);
    key(Qt::Key_F2);
    EXPECT_FALSE(grid->isEditing());
    EXPECT_EQ(grid->text(6, 7), QStringLiteral("fixed"));
    // An entry that reaches the model by another way (a delegate, an
    // accessibility tool) is refused for a locked cell all the same.
    QAbstractItemModel *model = viewOf(6)->model();
    EXPECT_FALSE(model->setData(model->index(6, 5), QStringLiteral("typed"), Qt::EditRole));
    EXPECT_EQ(grid->text(6, 7), QStringLiteral("fixed"));
    EXPECT_TRUE(changes.empty());
}

TEST_F(GridFixture, IntegerEntryOutOfRangeIsRefused)
{
    struct Case {
        QString typed;
        QString stored;
        bool change;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("500"), QStringLiteral("12"), false},  // above the maximum
        {QStringLiteral("-3"), QStringLiteral("12"), false},   // below the minimum
        {QStringLiteral("4a2"), QStringLiteral("42"), true},   // letters never reach the cell
        {QStringLiteral("100"), QStringLiteral("100"), true},  // the maximum itself
        {QStringLiteral("0"), QStringLiteral("0"), true},
    };
    for (const Case &c : cases) {
        grid->setText(2, 1, QStringLiteral("12"));
        changes.clear();
        click(2, 1);
        key(Qt::Key_F2);
        ASSERT_TRUE(grid->isEditing());
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Backspace);
        type(c.typed);
        key(Qt::Key_Return);
        EXPECT_FALSE(grid->isEditing());
        EXPECT_EQ(grid->text(2, 1), c.stored) << c.typed.toStdString();
        EXPECT_EQ(changes.size(), c.change ? 1u : 0u) << c.typed.toStdString();
    }
    // An empty entry is allowed.
    grid->setText(2, 1, QStringLiteral("12"));
    changes.clear();
    key(Qt::Key_F2);
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Backspace);
    key(Qt::Key_Return);
    EXPECT_EQ(grid->text(2, 1), QString());
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(GridFixture, ComboChoiceRaisesOneChange)
{
    grid->setText(3, 4, QStringLiteral("文本"));
    doubleClick(3, 4);
    auto *combo = qobject_cast<QComboBox *>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->currentText(), QStringLiteral("文本"));
    QTest::keyClick(combo, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(grid->text(3, 4), QStringLiteral("整数"));
    EXPECT_EQ(changes, (std::vector<Cell>{{3, 4}}));
    EXPECT_FALSE(grid->isEditing());

    // A cell holding a text outside the list keeps it when the list is left
    // without a choice.
    changes.clear();
    grid->setText(3, 5, QStringLiteral("9"));
    doubleClick(3, 5);
    ASSERT_TRUE(grid->isEditing());
    click(6, 5);
    EXPECT_EQ(grid->text(3, 5), QStringLiteral("9"));
    EXPECT_TRUE(changes.empty());
}

TEST_F(GridFixture, InsertAndDeleteMoveTextsAndLocks)
{
    for (int r = 1; r <= 10; ++r)
        grid->setText(1, r, QStringLiteral("r%1").arg(r));
    grid->lockBlock(-1, -1, -1, -1, true);
    grid->lock(4, 3, false);

    grid->insertRow(2);
    EXPECT_EQ(grid->maxRows(), 10);
    EXPECT_EQ(grid->text(1, 1), QStringLiteral("r1"));
    EXPECT_EQ(grid->text(1, 2), QString());
    EXPECT_EQ(grid->text(1, 3), QStringLiteral("r2"));
    EXPECT_EQ(grid->text(1, 10), QStringLiteral("r9")); // r10 fell out
    for (int c = 1; c <= 6; ++c)
        EXPECT_TRUE(grid->isLocked(c, 2)) << c;
    EXPECT_TRUE(grid->isLocked(4, 3));
    EXPECT_FALSE(grid->isLocked(4, 4)); // the unlocked cell moved down with its row

    grid->deleteRow(1);
    EXPECT_EQ(grid->text(1, 1), QString());
    EXPECT_EQ(grid->text(1, 2), QStringLiteral("r2"));
    EXPECT_FALSE(grid->isLocked(4, 3));
    EXPECT_EQ(grid->text(1, 9), QStringLiteral("r9"));
    EXPECT_EQ(grid->text(1, 10), QString()); // fell in at the bottom
    for (int c = 1; c <= 6; ++c)
        EXPECT_TRUE(grid->isLocked(c, 10)) << c;
    EXPECT_EQ(grid->text(1, 0), QStringLiteral("名称")); // headers stay
    EXPECT_TRUE(changes.empty());
}

TEST_F(GridFixture, CtrlAddsSeparateRowRangesAndACellClickCancelsThem)
{
    clickRowHeader(2);
    clickRowHeader(4, Qt::ShiftModifier);
    clickRowHeader(7, Qt::ControlModifier);
    clickRowHeader(8, Qt::ControlModifier | Qt::ShiftModifier);
    const QList<Block> blocks = grid->selectedBlocks();
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0], (Block{-1, 2, -1, 4}));
    EXPECT_EQ(blocks[1], (Block{-1, 7, -1, 8}));
    EXPECT_TRUE(blocks[0].wholeRows());
    EXPECT_EQ(grid->activeRow(), 8);
    EXPECT_TRUE(grid->view()->selectionModel()->isSelected(grid->model()->index(2, 3)));

    // Ctrl on a selected row takes it out again.
    clickRowHeader(3, Qt::ControlModifier);
    EXPECT_EQ(grid->selectedBlocks(),
              (QList<Block>{{-1, 2, -1, 2}, {-1, 4, -1, 4}, {-1, 7, -1, 8}}));

    click(4, 6);
    EXPECT_FALSE(grid->isBlockSelected());
    EXPECT_EQ(grid->activeCol(), 4);
    EXPECT_EQ(grid->activeRow(), 6);

    // The program selects cell blocks.
    grid->selectBlock(3, 5, 1, 2);
    EXPECT_EQ(grid->selectedBlocks(), (QList<Block>{{1, 2, 3, 5}}));
    grid->clearSelection();
    EXPECT_TRUE(grid->selectedBlocks().isEmpty());
}

TEST_F(GridFixture, KeyDownRunsBeforeTheBuiltInCopyAndKeyUpAfter)
{
    for (int c = 1; c <= 6; ++c) {
        grid->setText(c, 2, QStringLiteral("a%1").arg(c));
        grid->setText(c, 3, QStringLiteral("b%1").arg(c));
    }
    // Like the editor: a whole-row copy is narrowed to the first columns.
    QObject::connect(grid, &Grid::keyDown, [this](int &keyCode, int shift) {
        if (isModifierKey(keyCode))
            return;
        log << QStringLiteral("down %1/%2 clip=%3").arg(keyCode).arg(shift).arg(QGuiApplication::clipboard()->text());
        if (keyCode == 67 && shift == spread::CtrlMask && grid->isBlockSelected()) {
            const Block b = grid->selectedBlocks().constFirst();
            grid->selectBlock(1, b.row, 3, b.row2);
        }
    });
    QObject::connect(grid, &Grid::keyUp, [this](int &keyCode, int shift) {
        if (isModifierKey(keyCode))
            return;
        log << QStringLiteral("up %1/%2 clip=%3").arg(keyCode).arg(shift).arg(QGuiApplication::clipboard()->text());
    });
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    clickRowHeader(2);
    clickRowHeader(3, Qt::ShiftModifier);
    log.clear();
    key(Qt::Key_C, Qt::ControlModifier);
    const QString copied = QStringLiteral("a1\ta2\ta3\r\nb1\tb2\tb3");
    EXPECT_EQ(log, (QStringList{QStringLiteral("down 67/2 clip=old"), QStringLiteral("up 67/2 clip=") + copied}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), copied);
    EXPECT_TRUE(menuRuns.empty()); // the menu's Ctrl+C did not fire
}

TEST_F(GridFixture, KeyCodeZeroSwallowsTheKeyAndDeleteReachesTheGrid)
{
    std::vector<std::pair<int, int>> ups;
    QObject::connect(grid, &Grid::keyDown, [](int &keyCode, int) {
        if (keyCode == 'V' || keyCode == 'Z')
            keyCode = 0;
    });
    QObject::connect(grid, &Grid::keyUp, [&ups](int &keyCode, int shift) {
        if (!isModifierKey(keyCode))
            ups.emplace_back(keyCode, shift);
    });
    grid->setText(4, 1, QStringLiteral("keep"));
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    click(4, 1);
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(grid->text(4, 1), QStringLiteral("keep"));
    type(QStringLiteral("z")); // swallowed before it could open an editor
    EXPECT_FALSE(grid->isEditing());
    key(Qt::Key_Delete);
    key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_TRUE(menuRuns.empty());
    EXPECT_EQ(grid->text(4, 1), QStringLiteral("keep")); // Delete itself is left to the handlers
    ASSERT_GE(ups.size(), 3u);
    EXPECT_EQ(ups[ups.size() - 2], (std::pair{46, 0}));
    EXPECT_EQ(ups.back(), (std::pair{45, 1}));

    // No key events while a cell editor is open.
    key(Qt::Key_F2);
    ASSERT_TRUE(grid->isEditing());
    ups.clear(); // (QTest hands F2's release to the view, not the new editor)
    key(Qt::Key_Delete);
    key(Qt::Key_Escape);
    EXPECT_TRUE(ups.empty());
}

TEST_F(GridFixture, SendKeyRunsTheKeyPathAtOnce)
{
    QStringList seen;
    QObject::connect(grid, &Grid::keyDown, [&seen](int &keyCode, int shift) {
        seen << QStringLiteral("down %1 %2").arg(keyCode).arg(shift);
    });
    QObject::connect(grid, &Grid::keyUp, [&seen, this](int &keyCode, int) {
        seen << QStringLiteral("up %1 %2").arg(keyCode).arg(grid->text(6, 3));
    });
    QGuiApplication::clipboard()->setText(QStringLiteral("via menu"));
    grid->setActiveCell(6, 3);
    grid->sendKey('V', spread::CtrlMask);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("down 86 2"), QStringLiteral("up 86 via menu")}));
    EXPECT_EQ(changes, (std::vector<Cell>{{6, 3}}));
    seen.clear();
    grid->sendKey(spread::vk::Delete);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("down 46 0"), QStringLiteral("up 46 via menu")}));
}

TEST_F(GridFixture, FocusIsKeptThroughPopupsAndLostOnAClickElsewhere)
{
    elsewhere->setFocus();
    QApplication::processEvents();
    int got = 0, lost = 0;
    QObject::connect(grid, &Grid::gotFocus, [&got] { ++got; });
    QObject::connect(grid, &Grid::lostFocus, [&lost] { ++lost; });
    click(4, 2);
    EXPECT_EQ(got, 1);

    // A menu opens and closes.
    editMenu->popup(window->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editMenu));
    editMenu->close();
    QApplication::processEvents();
    EXPECT_EQ(lost, 0);

    // A cell editor, and its combo list popping up, stay within the grid.
    doubleClick(3, 2);
    auto *combo = qobject_cast<QComboBox *>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    combo->showPopup();
    QApplication::processEvents();
    combo->hidePopup();
    QApplication::processEvents();
    key(Qt::Key_Escape);
    click(1, 2); // the frozen overlay is part of the grid
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(got, 1);

    // Another window comes up (as a message box would) and goes again.
    QWidget other;
    auto *otherEdit = new QLineEdit(&other);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    otherEdit->setFocus();
    other.close();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_EQ(lost, 0);

    QTest::mouseClick(elsewhere, Qt::LeftButton);
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(got, 1);
    click(4, 3);
    EXPECT_EQ(got, 2);
}

TEST_F(GridFixture, AnEditLeftByAClickElsewhereIsStoredBeforeLostFocus)
{
    QObject::connect(grid, &Grid::lostFocus, [this] { log << QStringLiteral("lost"); });
    click(4, 1);
    type(QStringLiteral("typed"));
    ASSERT_TRUE(grid->isEditing());
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(grid->text(4, 1), QStringLiteral("typed"));
    EXPECT_EQ(log, (QStringList{QStringLiteral("change"), QStringLiteral("lost")}));
}

TEST_F(GridFixture, PasteSkipsLockedAndHiddenCellsAndRaisesChange)
{
    grid->lock(4, 2, true);
    grid->setText(4, 2, QStringLiteral("locked"));
    grid->setText(5, 2, QStringLiteral("hidden"));
    QGuiApplication::clipboard()->setText(
        QStringLiteral("7\t小数\tb\tc\td\r\n999\t\tf\tg\r\n1\tx\r\n"));
    click(2, 2);
    key(Qt::Key_V, Qt::ControlModifier);
    // Row 2: 7 -> col 2; 小数 -> col 3; b -> col 4 (locked, skipped); c ->
    // col 6 past the hidden column; d beyond the edge.
    EXPECT_EQ(grid->text(2, 2), QStringLiteral("7"));
    EXPECT_EQ(grid->text(3, 2), QStringLiteral("小数"));
    EXPECT_EQ(grid->text(4, 2), QStringLiteral("locked"));
    EXPECT_EQ(grid->text(5, 2), QStringLiteral("hidden"));
    EXPECT_EQ(grid->text(6, 2), QStringLiteral("c"));
    // Row 3: 999 is out of range for the integer column.
    EXPECT_EQ(grid->text(2, 3), QString());
    EXPECT_EQ(grid->text(4, 3), QStringLiteral("f"));
    EXPECT_EQ(grid->text(6, 3), QStringLiteral("g"));
    EXPECT_EQ(grid->text(2, 4), QStringLiteral("1"));
    EXPECT_EQ(grid->text(3, 4), QString()); // "x" is not in the list
    EXPECT_EQ(changes, (std::vector<Cell>{{2, 2}, {3, 2}, {6, 2}, {4, 3}, {6, 3}, {2, 4}}));

    // Clipped at the bottom edge, and locked rows take nothing.
    changes.clear();
    grid->setActiveCell(6, 5);
    QGuiApplication::clipboard()->setText(QStringLiteral("p\nq\nr"));
    grid->paste();
    EXPECT_EQ(grid->text(6, 5), QStringLiteral("p"));
    EXPECT_EQ(grid->text(6, 6), QString());
    EXPECT_EQ(changes, (std::vector<Cell>{{6, 5}}));

    // A whole-row selection pastes from its first column.
    changes.clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("n1\t5"));
    clickRowHeader(1);
    grid->paste();
    EXPECT_EQ(grid->text(1, 1), QStringLiteral("n1"));
    EXPECT_EQ(grid->text(2, 1), QStringLiteral("5"));
}

TEST_F(GridFixture, CopyTakesVisibleColumnsAndCutClearsOnlyUnlockedCells)
{
    for (int c = 1; c <= 6; ++c)
        grid->setText(c, 5, QStringLiteral("v%1").arg(c));
    grid->lock(2, 5, true);
    clickRowHeader(5);
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("v1\tv2\tv3\tv4\tv6"));
    EXPECT_EQ(grid->text(1, 5), QString());
    EXPECT_EQ(grid->text(2, 5), QStringLiteral("v2"));
    EXPECT_EQ(grid->text(5, 5), QStringLiteral("v5")); // hidden: neither copied nor cleared
    EXPECT_EQ(changes, (std::vector<Cell>{{1, 5}, {3, 5}, {4, 5}, {6, 5}}));

    // The active cell alone.
    click(2, 5);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("v2"));

    // Program clearing: locked cells too, never the header.
    grid->clearBlock(-1, -1, -1, -1);
    EXPECT_EQ(grid->text(2, 5), QString());
    EXPECT_EQ(grid->text(5, 5), QString());
    EXPECT_EQ(grid->text(1, 0), QStringLiteral("名称"));
    EXPECT_TRUE(grid->isLocked(2, 5));
}

TEST_F(GridFixture, LeaveCellComesBeforeTheMoveAndCanKeepTheCell)
{
    std::vector<std::vector<int>> leaves;
    bool refuse = false;
    QObject::connect(grid, &Grid::leaveCell, [&](int c, int r, int nc, int nr, bool &cancel) {
        leaves.push_back({c, r, nc, nr, grid->activeCol(), grid->activeRow()});
        cancel = refuse;
    });
    click(2, 3);
    key(Qt::Key_Right);
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(leaves[1], (std::vector<int>{2, 3, 3, 3, 2, 3})); // still on the old cell
    EXPECT_EQ(grid->activeCol(), 3);
    key(Qt::Key_Right); // over the hidden column
    EXPECT_EQ(grid->activeCol(), 4);
    key(Qt::Key_Right);
    EXPECT_EQ(grid->activeCol(), 6);
    refuse = true;
    key(Qt::Key_Down);
    EXPECT_EQ(grid->activeRow(), 3);
}

TEST_F(GridFixture, FrozenColumnStaysWhileTheGridScrollsSideways)
{
    window->resize(260, 300);
    QApplication::processEvents();
    QScrollBar *h = grid->view()->horizontalScrollBar();
    ASSERT_GT(h->maximum(), 0);
    const QRect before = grid->cellRect(1, 2);
    const QPoint frozenAt = grid->frozenView()->mapTo(grid, before.topLeft());
    click(4, 2);
    key(Qt::Key_Right); // scrolls the last column into view, clear of the overlay
    EXPECT_GT(h->value(), 0);
    EXPECT_GE(grid->cellRect(6, 2).left(), grid->frozenWidth());
    EXPECT_EQ(grid->frozenView()->mapTo(grid, grid->cellRect(1, 2).topLeft()), frozenAt);

    // Editing the frozen column happens in the overlay and does not scroll.
    const int scrolled = h->value();
    grid->setText(1, 2, QStringLiteral("ab"));
    doubleClick(1, 2);
    ASSERT_TRUE(grid->isEditing());
    EXPECT_TRUE(grid->frozenView()->isAncestorOf(QApplication::focusWidget()));
    key(Qt::Key_End);
    type(QStringLiteral("c"));
    key(Qt::Key_Return);
    EXPECT_EQ(grid->text(1, 2), QStringLiteral("abc"));
    EXPECT_EQ(h->value(), scrolled);

    // Scrolling down moves both views together.
    grid->setActiveCell(4, 10);
    QApplication::processEvents();
    ASSERT_GT(grid->view()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(grid->frozenView()->verticalScrollBar()->value(), grid->view()->verticalScrollBar()->value());
    EXPECT_EQ(grid->frozenView()->visualRect(grid->model()->index(9, 0)).top(),
              grid->view()->visualRect(grid->model()->index(9, 3)).top());

    // Typing on the active frozen cell opens the overlay's editor too.
    grid->setActiveCell(1, 3);
    type(QStringLiteral("zz"));
    EXPECT_TRUE(grid->frozenView()->isAncestorOf(QApplication::focusWidget()));
    key(Qt::Key_Return);
    EXPECT_EQ(grid->text(1, 3), QStringLiteral("zz"));
}

TEST(GridKeys, WindowsKeyCodesBothWays)
{
    struct Case {
        int qtKey;
        int code;
    };
    const Case cases[] = {{Qt::Key_Delete, 46}, {Qt::Key_Insert, 45}, {Qt::Key_C, 67},     {Qt::Key_V, 86},
                          {Qt::Key_X, 88},      {Qt::Key_Return, 13}, {Qt::Key_Escape, 27}, {Qt::Key_F2, 113},
                          {Qt::Key_Left, 37},   {Qt::Key_Down, 40},   {Qt::Key_5, 53},      {Qt::Key_Comma, 188}};
    for (const Case &c : cases) {
        EXPECT_EQ(spread::vkFromQtKey(c.qtKey), c.code) << c.code;
        EXPECT_EQ(spread::qtKeyFromVk(c.code), c.qtKey) << c.code;
    }
    EXPECT_EQ(spread::vkFromQtKey(Qt::Key_Enter), 13);
    EXPECT_EQ(spread::vkFromQtKey(Qt::Key_unknown), 0);
    EXPECT_EQ(spread::shiftBits(Qt::ShiftModifier | Qt::AltModifier), 5);
    EXPECT_EQ(spread::shiftBits(Qt::ControlModifier), 2);
    EXPECT_EQ(spread::modifiersFromShift(3), Qt::ShiftModifier | Qt::ControlModifier);
}

TEST(GridRender, FrozenHiddenLockedAndChineseCaptions)
{
    Grid grid;
    grid.setMaxCols(21);
    grid.setMaxRows(50);
    grid.setColsFrozen(1);
    const QStringList captions = {QStringLiteral("名称"),     QStringLiteral("类型"),     QStringLiteral("输入宽度"),
                                  QStringLiteral("小数位数"), QStringLiteral("显示宽度"), QStringLiteral("合计"),
                                  QStringLiteral("打印宽度"), QStringLiteral("打印位置"), QStringLiteral("打印字段")};
    for (int c = 1; c <= 21; ++c) {
        if (c <= 9) {
            grid.setText(c, 0, captions[c - 1]);
            grid.setColWidth(c, c == 2 ? 8 : 10);
        } else {
            grid.setColHidden(c, true);
        }
    }
    grid.setCellTypeInteger(3, 0, 100);
    grid.setCellTypeComboList(2, {QStringLiteral("文本"), QStringLiteral("整数"), QStringLiteral("小数"),
                                  QStringLiteral("日期")});
    grid.lockBlock(2, 4, 8, 5, false);
    grid.setGridColor(Qt::black);
    grid.setLockBackColor(QColor(0xF0, 0xF0, 0xF0));
    const QStringList rows = {QStringLiteral("资产编号"), QStringLiteral("资产名称"), QStringLiteral("规格型号"),
                              QStringLiteral("账面价值"), QStringLiteral("评估价值")};
    for (int r = 1; r <= rows.size(); ++r) {
        grid.setText(1, r, rows[r - 1]);
        grid.setText(2, r, r <= 3 ? QStringLiteral("文本") : QStringLiteral("小数"));
        grid.setText(3, r, r <= 3 ? QStringLiteral("40") : QStringLiteral("12"));
        grid.setText(9, r, rows[r - 1]);
        grid.lock(1, r, false);
        grid.lock(9, r, false);
    }
    grid.resize(560, 260);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const QByteArray out = qgetenv("NUSK_SPREAD_PNG");
    if (!out.isEmpty()) {
        grid.grab().save(QString::fromLocal8Bit(out).replace(QStringLiteral(".png"), QStringLiteral("-0.png")));
    }
    grid.view()->horizontalScrollBar()->setValue(90);
    QApplication::processEvents();
    const QImage image = grid.grab().toImage();
    ASSERT_FALSE(image.isNull());
    if (!out.isEmpty())
        image.save(QString::fromLocal8Bit(out));
    // The overlay still shows the first column's first caption at its place.
    const QRect r = grid.cellRect(1, 1);
    EXPECT_EQ(grid.frozenView()->mapTo(&grid, r.topLeft()).x(),
              grid.rowHeader()->width() + grid.view()->frameWidth());
}

} // namespace

namespace {

// A column without a caption shows its letters, counted from the first column.
TEST(GridModelHeaders, ColumnsWithoutCaptionShowTheirLetters)
{
    spread::GridModel model;
    model.resize(30, 2);
    model.setHeaderText(2, QStringLiteral("金额"));
    const struct {
        int section;
        const char *text;
    } cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {29, "AD"}};
    for (const auto &c : cases)
        EXPECT_EQ(QString::fromLatin1(c.text), model.headerData(c.section, Qt::Horizontal, Qt::DisplayRole).toString()) << c.section;
    EXPECT_EQ(QStringLiteral("金额"), model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString());
}

} // namespace
