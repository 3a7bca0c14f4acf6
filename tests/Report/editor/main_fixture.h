// A main window over a fresh settings store, with file dialogs that answer
// from queues and a scripted prompter, for the tests of Raxo's main window.
#pragma once

#include "Report/editor/basProduce.h"
#include "Report/editor/basRegister.h"
#include "Report/editor/frmChild.h"
#include "Report/editor/frmMain.h"

#include "platform/win/codepage.h"
#include "platform/win/prompter.h"
#include "platform/win/registry.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QFile>

#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <memory>

// Texts in failure messages as they read.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace raxotest {

// Rich text as a word processor writes it for GBK: every character beyond
// ASCII as its two code-page bytes.
inline QByteArray gbkEscaped(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            out += char(c.unicode());
            continue;
        }
        for (const char b : win::toGbk(QString(c)))
            out += QByteArray("\\'") + QByteArray::number(uchar(b), 16).rightJustified(2, '0');
    }
    return out;
}

// A template: a title line, then text around one grey, protected marker.
inline QByteArray templateRtf(const QString &before, const QString &name, const QString &after)
{
    return QByteArray("{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 ") +
           gbkEscaped(QStringLiteral("宋体")) +
           ";}}\r\n{\\colortbl ;\\red128\\green128\\blue128;}\r\n\\pard\\f0\\fs18 " + gbkEscaped(before) +
           "\\cf1\\protect  \\{_" + gbkEscaped(name) + "_\\} \\cf0\\protect0 " + gbkEscaped(after) + "\\par\r\n}\r\n";
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(win::userStoreFile());
        raxo::SetProgramFolder(testenv::freshDir("program"));
        folder = testenv::freshDir("templates");
        QApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        if (w) {
            for (raxo::frmChild *c : w->Children())
                c->IsChange = false;
            w.reset();
        }
    }

    raxo::frmMain &make(raxo::RaxoHooks hooks = {})
    {
        w = std::make_unique<raxo::frmMain>(std::move(hooks));
        raxo::FileDialogs d;
        d.open = [this](QWidget *, const QString &start) {
            ++opens;
            openStart = start;
            if (openAnswers.empty())
                return QString();
            const QString a = openAnswers.front();
            openAnswers.pop_front();
            return a;
        };
        d.saveAs = [this](QWidget *, const QString &, const QString &proposed) {
            ++saves;
            proposedNames.append(proposed);
            if (saveAnswers.empty())
                return QString();
            const QString a = saveAnswers.front();
            saveAnswers.pop_front();
            return a;
        };
        d.print = [this](QWidget *, QPrinter *) {
            ++prints;
            return false;
        };
        w->setFileDialogs(d);
        w->show();
        prompter.clear();
        return *w;
    }

    // Writes a template file and opens it through the open dialog.
    raxo::frmChild *open(const QString &path)
    {
        openAnswers.push_back(path);
        QString p;
        if (!w->OpenRtfFile(p, 0))
            return nullptr;
        return w->ActiveChild();
    }
    QString writeTemplate(const QString &fileName, const QByteArray &rtf)
    {
        const QString path = folder + "/" + fileName;
        testenv::writeFile(path, rtf);
        return path;
    }

    QString folder;
    std::unique_ptr<raxo::frmMain> w;
    win::ScriptedPrompter prompter;
    std::deque<QString> openAnswers, saveAnswers;
    QStringList proposedNames;
    QString openStart;
    int opens = 0, saves = 0, prints = 0;
};

} // namespace raxotest
