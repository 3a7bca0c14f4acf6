// Project databases and a driven main window for Quarno's tests.
#pragma once

#include "structure_editor/frmMain.h"
#include "tests/structure_editor/sample_project.h"
#include "platform/dao/dao.h"
#include "platform/win/prompter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>
#include <QTimer>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

namespace quarno::test {

// Reads a whole table (or SELECT) as rows of texts.
QList<QStringList> readRows(const QString &path, const QString &source, const QVariantList &params = {});
// The field names of a table in their order.
QStringList fieldNames(const QString &path, const QString &table);
// The TableColInf rows of a code, in stored order.
QList<QStringList> columnRows(const QString &path, const QString &code);

// Adds a long-integer field to a data table.
void addLongField(const QString &path, const QString &table, const QString &name);

// The test project: Table01 (summary root) > Table03 (summary) > Table03-02
// (ordinary: BH [role 6], MC, SL, DJ, ZMJZ [trial 1], PGJZ [trial 2]);
// Table01 > Table05 (special, Field7 27) with the same columns; Table01 >
// Table06 (ordinary) with user-added NewField3 and NewField4 at rows 3 and 4.
QString makeProject(const QString &dir, int catalogueTextSize = 50);

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // File > Open with the scripted dialog choosing path.
    void openDatabase(const QString &path);
    // A real mouse click on the node, then the timer.
    void clickNode(const QString &key, bool waitTimer = true);
    void clickCell(int col, int row);
    void doubleClickCell(int col, int row);
    void clickRowHeader(int row, Qt::KeyboardModifiers mods = {});
    // Types a text into the cell and commits it with Enter.
    void typeInto(int col, int row, const QString &text);
    // Picks a text from a list cell with the keyboard.
    void choose(int col, int row, const QString &text);
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {});
    QString cell(int col, int row) const;
    QStringList gridRow(int row, int lastCol = 21) const;

    QString dir;
    QString dbPath;
    std::unique_ptr<win::ScriptedPrompter> prompter;
    frmMain *window = nullptr;
};

} // namespace quarno::test
