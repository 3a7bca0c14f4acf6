// The samples of ./run.sh raxo fit together: every marker of every sample
// template names a variable of the sample catalogue, and the report of each
// sample template over each sample project fills every marker with a figure
// or a text (no row error, no blanks of an empty table).
#include "Report/variables/report_production.h"

#include "platform/dao/dao.h"
#include "platform/richedit/rich_document.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

int run(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(testenv::binaryDir() + "/bin/" + tool, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << tool.toStdString();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The report text a template gives: its text with each marker as a capture
// of the value put there.
QRegularExpression reportPattern(const QString &templateText)
{
    static const QRegularExpression marker(QStringLiteral(" \\{_(.+?)_\\} "));
    QString pattern = QStringLiteral("^");
    qsizetype at = 0;
    for (auto it = marker.globalMatch(templateText); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        pattern += QRegularExpression::escape(templateText.mid(at, m.capturedStart() - at)) + QStringLiteral("(.*?)");
        at = m.capturedEnd();
    }
    pattern += QRegularExpression::escape(templateText.mid(at)) + QStringLiteral("$");
    return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption);
}

TEST(Samples, EveryReportOfTheSamplesIsFilledWhole)
{
    const QString dir = testenv::freshDir("raxo samples");
    ASSERT_EQ(run("nusk_make_master", {dir + "/raxo.mst"}), 0);
    ASSERT_EQ(run("nusk_make_rtf_templates", {dir + "/templates"}), 0);
    ASSERT_TRUE(QDir(dir).mkpath("data"));
    ASSERT_EQ(run("nusk_make_project", {dir + "/data"}), 0);

    dao::Database master = dao::defaultWorkspace().openDatabase(dir + "/raxo.mst");
    const std::vector<raxo::ReferenceVariable> vars = raxo::ReadVariables(master);
    master.close();
    ASSERT_FALSE(vars.empty());
    const QStringList templates = QDir(dir + "/templates").entryList({"*.rtf"}, QDir::Files);
    // every sample project, of both charts of accounts, small and full
    const QStringList projects = QDir(dir + "/data").entryList({"*.mdb"}, QDir::Files);
    ASSERT_GE(templates.size(), 3);
    ASSERT_GE(projects.size(), 4);
    for (const QString &t : templates) {
        richedit::RichDocument tpl;
        ASSERT_TRUE(tpl.loadFile(dir + "/templates/" + t));
        const QRegularExpression pattern = reportPattern(tpl.text());
        ASSERT_TRUE(pattern.isValid());
        for (const QString &p : projects) {
            SCOPED_TRACE((t + " / " + p).toStdString());
            raxo::ProductionInput in;
            in.templatePath = dir + "/templates/" + t;
            in.projectPath = dir + "/data/" + p;
            in.reportPath = dir + "/report.rtf";
            in.variables = vars;
            in.firmName = QStringLiteral("评估所");
            const raxo::ProductionResult r = raxo::ProduceReport(in);
            ASSERT_EQ(r.outcome, raxo::ProductionResult::Outcome::Written) << r.message.toStdString();
            richedit::RichDocument report;
            ASSERT_TRUE(report.loadFile(in.reportPath));
            const QString text = report.text();
            EXPECT_FALSE(text.contains(QStringLiteral("{_"))) << text.toStdString();
            const QRegularExpressionMatch m = pattern.match(text);
            ASSERT_TRUE(m.hasMatch()) << text.toStdString();
            EXPECT_EQ(m.lastCapturedIndex(), r.replaced);
            for (int i = 1; i <= m.lastCapturedIndex(); ++i)
                EXPECT_FALSE(m.captured(i).trimmed().isEmpty()) << "value " << i << " of " << text.toStdString();
        }
    }
}

} // namespace

namespace {

// The shared Jet fixtures lie beside the source tree; NUSK_JET_FIXTURES
// names another folder.
QString jetFixtureDir()
{
    const QString given = QString::fromLocal8Bit(qgetenv("NUSK_JET_FIXTURES"));
    if (!given.isEmpty())
        return given;
    return QDir(testenv::sourceDir()).filePath(QStringLiteral("../shared/fixtures/jet"));
}

// A project of the earlier product (a Jet 3 file with GBK text) gives its
// values to a report and is left as it was.
TEST(Samples, AReportIsMadeFromAJetProject)
{
    const QString project = QDir(jetFixtureDir()).filePath(QStringLiteral("jet3-gbk.mdb"));
    if (!QFileInfo::exists(project))
        GTEST_SKIP() << "the Jet fixture " << project.toStdString() << " is absent";
    const QByteArray before = testenv::readFile(project);
    const QString dir = testenv::freshDir("raxo jet");

    richedit::RichDocument tpl;
    for (const char *name : {"名称", "金额", "日期", "件数"}) {
        tpl.setSelStart(tpl.length());
        ASSERT_EQ(tpl.insertMarker(QString::fromUtf8(name)), richedit::MarkerResult::Done);
        tpl.setSelStart(tpl.length());
        ASSERT_TRUE(tpl.setSelText(QStringLiteral("|")));
    }
    ASSERT_TRUE(tpl.saveFile(dir + "/t.rtf"));

    raxo::ProductionInput in;
    in.templatePath = dir + "/t.rtf";
    in.projectPath = project;
    in.reportPath = dir + "/r.rtf";
    in.variables = {{QStringLiteral("名称"), {}, QStringLiteral("Table1"), QStringLiteral("B"), 2},
                    {QStringLiteral("金额"), {}, QStringLiteral("Table1"), QStringLiteral("F"), 2},
                    {QStringLiteral("日期"), {}, QStringLiteral("Table1"), QStringLiteral("G"), 2},
                    {QStringLiteral("件数"), {}, QStringLiteral("Table1"), QStringLiteral("D"), 1}};
    const raxo::ProductionResult r = raxo::ProduceReport(in);
    ASSERT_EQ(r.outcome, raxo::ProductionResult::Outcome::Written) << r.message.toStdString();
    richedit::RichDocument report;
    ASSERT_TRUE(report.loadFile(in.reportPath));
    EXPECT_EQ(report.text(), QStringLiteral("资产评估X|444.555|1974-09-21|0|"));
    EXPECT_EQ(testenv::readFile(project), before);
}

} // namespace
