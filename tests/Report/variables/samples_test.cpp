// The samples of ./run.sh raxo fit together: every marker of every sample
// template names a variable of the sample catalogue, and a report of a
// sample project of the general chart holds no marker.
#include "Report/variables/report_production.h"

#include "platform/dao/dao.h"
#include "platform/richedit/rich_document.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

int run(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(testenv::binaryDir() + "/bin/" + tool, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << tool.toStdString();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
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
    // The sample catalogue is bound to the tables of the general chart of
    // accounts; projects of the other chart lay their tables out otherwise.
    const QStringList projects{"general.mdb", "g-full.mdb"};
    ASSERT_GE(templates.size(), 3);
    for (const QString &t : templates) {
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
            EXPECT_FALSE(report.text().contains(QStringLiteral("{_"))) << report.text().toStdString();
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
