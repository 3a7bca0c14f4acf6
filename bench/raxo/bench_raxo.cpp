// Report production over a generated 2 MB template that holds 1,000
// markers of 100 variables (each marker ten times), bound to a generated
// project: ten to the header table, ninety to four data tables of 500 rows.
// Timed as a whole: the project opened, every value read, the template
// loaded, every marker replaced and the report saved. Then the same over a
// template whose one paragraph holds 10,000 markers (the cost of replacing
// many markers in one paragraph). Last line:
//   produce_ms=N markers_per_s=N peak_rss_mb=N one_paragraph_10k_ms=N
#include "bench/marker_template.h"
#include "bench/peak_rss.h"

#include "Report/variables/report_production.h"
#include "platform/dao/dao.h"
#include "platform/richedit/rich_document.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Sizes that depend on each other: marker i stands for variable i % kVariables, so 1,000 markers
// give each of the 100 variables ten places. The header table has 11 text fields, which bounds
// kHeaderVariables, and record numbers are drawn from 1 to kRows.
constexpr int kVariables = 100;
constexpr int kHeaderVariables = 10;
constexpr int kMarkers = 1000;
constexpr int kDataTables = 4;
constexpr int kRows = 500;
constexpr qsizetype kTargetBytes = 2 * 1024 * 1024;

// The number is padded to three digits, so 7 gives 变量007. Both templates and makeVariables take
// their names from here; a marker is matched to its variable by this exact spelling.
QString varName(int i) { return QStringLiteral("变量%1").arg(i, 3, 10, QLatin1Char('0')); }

// A size of 0 is left for the types that have no length of their own, such as Double or Date.
dao::FieldDef field(const QString &name, dao::FieldType type, int size = 0)
{
    dao::FieldDef f;
    f.name = name;
    f.type = type;
    f.size = size;
    return f;
}

// Tables count from 03: t = 0 gives Table03 and t = 3 gives Table06. makeProject and makeVariables
// must agree on this.
QString dataTable(int t) { return QStringLiteral("Table%1").arg(t + 3, 2, 10, QLatin1Char('0')); }

// Builds the database that makeVariables points into: one header record, then four tables of kRows
// records. It is closed at the end because production is given only the path and opens the project
// itself, which is part of the measured time.
void makeProject(const QString &path)
{
    dao::Workspace &ws = dao::defaultWorkspace();
    dao::Database db = ws.createDatabase(path);
    dao::TableDef env;
    env.name = QStringLiteral("TableEnviron");
    // Fields 1 to 11 are text of length 100; only Field12 is a number. The ten header variables
    // use Field1 to Field10.
    for (int i = 1; i <= 12; ++i)
        env.fields << field(QStringLiteral("Field%1").arg(i), i == 12 ? dao::FieldType::Long : dao::FieldType::Text,
                            i == 12 ? 0 : 100);
    db.createTable(env);
    {
        // The inner block ends this recordset before the transaction below begins.
        dao::Recordset rs = db.openRecordset(env.name, dao::dbOpenTable);
        rs.addNew();
        for (int i = 1; i <= 11; ++i)
            rs.setValue(QStringLiteral("Field%1").arg(i), QStringLiteral("表头值%1").arg(i));
        rs.setValue(QStringLiteral("Field12"), 0);
        rs.update();
    }
    // One transaction spans the four tables and their 2,000 rows, so they are committed together
    // and not row by row.
    ws.beginTrans();
    for (int t = 0; t < kDataTables; ++t) {
        dao::TableDef def;
        def.name = dataTable(t);
        def.fields = {field("F1", dao::FieldType::Text, 40), field("F2", dao::FieldType::Double),
                      field("F3", dao::FieldType::Date), field("F4", dao::FieldType::Long),
                      field("F5", dao::FieldType::Text, 100)};
        db.createTable(def);
    }
    for (int t = 0; t < kDataTables; ++t) {
        dao::Recordset rs = db.openRecordset(dataTable(t), dao::dbOpenTable);
        for (int r = 0; r < kRows; ++r) {
            rs.addNew();
            // Values are set by position, so the indexes 0 to 4 follow the order of def.fields
            // above. For t = 1 and r = 2, F2 becomes 2469.5 and F4 becomes 15.
            rs.setValue(0, QStringLiteral("资产%1-%2").arg(t).arg(r));
            rs.setValue(1, r * 1234.25 + t);
            // Taking the day modulo 28 keeps it within 1 to 28, a valid date in any month. Row 29
            // gives 2003-06-02.
            rs.setValue(2, QStringLiteral("2003-%1-%2").arg(r % 12 + 1, 2, 10, QLatin1Char('0')).arg(r % 28 + 1, 2, 10, QLatin1Char('0')));
            rs.setValue(3, r * 7 + t);
            rs.setValue(4, QStringLiteral("备注文字%1").arg(r));
            rs.update();
        }
    }
    ws.commitTrans();
    db.close();
}

std::vector<raxo::ReferenceVariable> makeVariables()
{
    std::vector<raxo::ReferenceVariable> vars;
    for (int i = 0; i < kVariables; ++i) {
        raxo::ReferenceVariable v;
        v.name = varName(i);
        // The first ten variables read the single header record; the other 90 go round the data
        // tables.
        if (i < kHeaderVariables) {
            v.table = QStringLiteral("TableEnviron");
            v.field = QStringLiteral("Field%1").arg(i + 1);
            v.recordNo = 1;
        } else {
            v.table = dataTable(i % kDataTables);
            // Tables repeat every 4 variables and fields every 5, so 20 variables in a row meet
            // every pair of table and field once.
            v.field = QStringLiteral("F%1").arg(i % 5 + 1);
            // Record numbers start at 1. As 37 shares no factor with 500, the variables land on
            // different, scattered rows: i = 14 reads F5 of Table05 at record 19.
            v.recordNo = (i * 37) % kRows + 1;
        }
        vars.push_back(v);
    }
    return vars;
}

// A template whose one paragraph holds the given number of markers, of the
// variables in turn, with a little text between them.
QByteArray oneParagraphTemplate(int markers)
{
    // The only \pard stands before the loop and the only \par after it, which keeps all the
    // markers in one paragraph.
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 " +
                     bench::gbkEscaped(QStringLiteral("宋体")) +
                     ";}}\r\n{\\colortbl ;\\red128\\green128\\blue128;}\r\n\\viewkind4\\uc1\\pard\\f0\\fs21 ";
    for (int i = 0; i < markers; ++i) {
        rtf += bench::gbkEscaped(QStringLiteral("第%1项").arg(i));
        // The first space after \protect ends the control word, and the second is text. The marker
        // therefore reads as a space, {_name_} and a space, as in the other template.
        rtf += "\\cf1\\protect  \\{_" + bench::gbkEscaped(varName(i % kVariables)) + "_\\} \\cf0\\protect0 ";
    }
    rtf += "\\par\r\n}\r\n";
    return rtf;
}

} // namespace

int main(int argc, char **argv)
{
    // Lets the benchmark run without a display, unless the caller has chosen a platform. It has to
    // be set before QGuiApplication is constructed, which reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // Variable i % 100 at marker i, so that every variable's ten markers
    // are spread over the whole template.
    const QByteArray rtf =
        bench::makeMarkerTemplate(kMarkers, kTargetBytes, [](int i) { return varName(i % kVariables); });
    QFile t(dir.filePath(QStringLiteral("T.rtf")));
    if (!t.open(QIODevice::WriteOnly) || t.write(rtf) != rtf.size())
        return 1;
    // Closing flushes the template to disk before production opens it by its path.
    t.close();
    makeProject(dir.filePath(QStringLiteral("P.mdb")));

    raxo::ProductionInput in;
    in.templatePath = dir.filePath(QStringLiteral("T.rtf"));
    in.projectPath = dir.filePath(QStringLiteral("P.mdb"));
    in.reportPath = dir.filePath(QStringLiteral("P报告T.rtf"));
    in.variables = makeVariables();

    std::vector<double> times;
    raxo::ProductionResult r;
    // Each round is a whole production writing to the same report path. After the loop, r holds
    // the result of the last round, which the figures and the exit status use.
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        r = raxo::ProduceReport(in);
        times.push_back(timer.nsecsElapsed() / 1e6);
        if (!r.ok()) {
            std::fprintf(stderr, "production failed: %s\n", qPrintable(r.message));
            return 1;
        }
    }
    std::sort(times.begin(), times.end());
    // The middle of five sorted times, so that one slow round, such as a cold first one, does not
    // move the figure.
    const double ms = times[times.size() / 2];

    // The share of loading the template and of writing the report.
    std::vector<double> loads, saves;
    // Here the unchanged template is loaded and saved, without any replacement, so the save time
    // stands in for that of the report.
    for (int round = 0; round < 5; ++round) {
        richedit::RichDocument doc;
        QElapsedTimer timer;
        timer.start();
        doc.loadFile(in.templatePath);
        loads.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        doc.saveFile(dir.filePath(QStringLiteral("copy.rtf")));
        saves.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(loads.begin(), loads.end());
    std::sort(saves.begin(), saves.end());

    // The report holds no marker any more.
    richedit::RichDocument report;
    // The pattern begins with the space that belongs to the marker. The filler text of the
    // template has no braces, so a hit means a marker that was left.
    if (!report.loadFile(in.reportPath) || report.text().contains(QStringLiteral(" {_")))
        std::fprintf(stderr, "the report still holds markers\n");
    std::printf("template %.2f MB, %d markers of %d variables, %d replaced, report %.2f MB\n",
                rtf.size() / (1024.0 * 1024.0), kMarkers, kVariables, r.replaced,
                QFile(in.reportPath).size() / (1024.0 * 1024.0));
    // The last figure is a remainder of medians taken from separate runs, hence an estimate and
    // not a measured time.
    std::printf("of which: load %.1f ms, save %.1f ms, database and replacements %.1f ms\n", loads[2], saves[2],
                ms - loads[2] - saves[2]);

    // One paragraph of 10,000 markers.
    constexpr int kOneParagraphMarkers = 10000;
    const QByteArray one = oneParagraphTemplate(kOneParagraphMarkers);
    QFile t1(dir.filePath(QStringLiteral("T1.rtf")));
    if (!t1.open(QIODevice::WriteOnly) || t1.write(one) != one.size())
        return 1;
    t1.close();
    // The project and the variables stay the same; only the template and the report path differ.
    raxo::ProductionInput in1 = in;
    in1.templatePath = t1.fileName();
    in1.reportPath = dir.filePath(QStringLiteral("P报告T1.rtf"));
    std::vector<double> oneTimes;
    raxo::ProductionResult r1;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        r1 = raxo::ProduceReport(in1);
        oneTimes.push_back(timer.nsecsElapsed() / 1e6);
        if (!r1.ok()) {
            std::fprintf(stderr, "production failed: %s\n", qPrintable(r1.message));
            return 1;
        }
    }
    std::sort(oneTimes.begin(), oneTimes.end());
    std::printf("one paragraph: %d markers, %d replaced, template %.2f MB\n", kOneParagraphMarkers, r1.replaced,
                one.size() / (1024.0 * 1024.0));

    // The peak covers the whole process up to here, including the generated templates and the
    // one-paragraph rounds. With 1,000 markers, 250 ms would print as 4,000 markers per second.
    std::printf("produce_ms=%.1f markers_per_s=%.0f peak_rss_mb=%.1f one_paragraph_10k_ms=%.1f\n", ms,
                r.replaced / (ms / 1000.0), bench::peakRssMb(), oneTimes[1]);
    // The exit status is 0 only when the last round of both templates replaced exactly as many
    // markers as were generated.
    return r.replaced == kMarkers && r1.replaced == kOneParagraphMarkers ? 0 : 1;
}
