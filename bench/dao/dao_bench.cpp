// dao_bench [rows]: writes the rows of a 12-column data table through
// WriteTableRows, reads them back with ReadTableRows, and prints as its
// last line: rows_per_s_write=N rows_per_s_read=N peak_rss_mb=N
#include "conversion/shell/basReadWrite.h"
#include "platform/dao/dao.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

#include <sys/resource.h>

// Builds a throwaway database and generates all the row values in memory before any clock starts,
// so only the table write and the read back are measured. Each of the two phases is bracketed by
// the same three readings: wall time from the timer, process CPU time and minor page faults. The
// last two are running totals for the process, so a phase's cost is the difference between a
// reading before it and one after. One open handle serves both phases, and the write must come
// first because the read selects the rows it stored.
static double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// Faults served without disk access, mostly first touches of fresh memory, so the count shows how
// much new memory a phase used.
static long minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// The kernel's high-water mark of resident memory, in kB. Dropping the six characters of the label
// and trimming leaves the number followed by its unit, and the split keeps the number. Gives 0
// when the file or the line is missing.
static long peakRssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir tmp;
    // Any non-empty value of the variable keeps the folder; an empty value counts as unset.
    tmp.setAutoRemove(qEnvironmentVariableIsEmpty("DAO_BENCH_KEEP"));
    const QString path = tmp.path() + QStringLiteral("/bench.mdb");

    // A detail table of 12 columns: texts, a date, counts and amounts.
    {
        // The block ends this handle's life before the same file is opened again below.
        dao::Database db = dao::defaultWorkspace().createDatabase(path);
        dao::TableDef t;
        t.name = QStringLiteral("Table03-10");
        auto add = [&](const char *name, dao::FieldType type, int size = 0) {
            dao::FieldDef f;
            f.name = QString::fromLatin1(name);
            f.type = type;
            f.size = size;
            t.fields.append(f);
        };
        add("MC", dao::FieldType::Text, 40);
        add("GG", dao::FieldType::Text, 30);
        add("DW", dao::FieldType::Text, 6);
        add("RQ", dao::FieldType::Date);
        add("SL", dao::FieldType::Long);
        add("DJ", dao::FieldType::Double);
        add("ZMJZ", dao::FieldType::Double);
        add("TZHZ", dao::FieldType::Double);
        add("PGDJ", dao::FieldType::Double);
        add("PGJZ", dao::FieldType::Double);
        add("ZJZ", dao::FieldType::Double);
        add("BZ", dao::FieldType::Text, 30);
        db.createTable(t);
    }
    // Same order as the values appended for each row below: the flat list has no separators, so
    // position alone ties a value to its column.
    QStringList fields = {QStringLiteral("MC"), QStringLiteral("GG"), QStringLiteral("DW"), QStringLiteral("RQ"),
                          QStringLiteral("SL"), QStringLiteral("DJ"), QStringLiteral("ZMJZ"), QStringLiteral("TZHZ"),
                          QStringLiteral("PGDJ"), QStringLiteral("PGJZ"), QStringLiteral("ZJZ"), QStringLiteral("BZ")};
    QStringList values;
    values.reserve(qsizetype(rows) * 12);
    // Row 1000, for example, gets JZQ-23, date 2003-5-21, quantity 0, amounts 1250.00, 1300.00 and
    // 50.00, and a null remark. Days stop at 28, so every month's date is valid.
    for (int i = 0; i < rows; ++i) {
        values << QStringLiteral("产成品%1号").arg(i) << QStringLiteral("JZQ-%1").arg(i % 977) << QStringLiteral("台")
               << QStringLiteral("2003-%1-%2").arg(i % 12 + 1).arg(i % 28 + 1) << QString::number(i % 500)
               << QStringLiteral("1,234.50") << QString::number(i * 1.25, 'f', 2) << QString::number(i * 1.25, 'f', 2)
               << QStringLiteral("1,300.00") << QString::number(i * 1.3, 'f', 2) << QString::number(i * 0.05, 'f', 2)
               << (i % 3 ? QString() : QStringLiteral("备注"));
    }

    lirvane::DbHandle db = std::make_shared<lirvane::clsDbFunc>();
    if (!db->dbOpen(QString(), QString(), path))
        return 1;
    // The hyphen in the table name makes the brackets necessary wherever it stands in SQL.
    const lirvane::TableRequest write{db, QStringLiteral("Table03-10"), QStringLiteral("[Table03-10]"), fields};
    QElapsedTimer timer;
    timer.start();
    double cpu = cpuSeconds();
    long faults = minorFaults();
    const int written = lirvane::WriteTableRows(write, values);
    const double writeS = timer.nsecsElapsed() / 1e9;
    const double writeCpu = cpuSeconds() - cpu;
    const long writeFaults = minorFaults() - faults;
    // Clearing alone may keep the list's capacity; squeezing frees it, so the source list does not
    // sit in memory beside the rows read back.
    values.clear();
    values.squeeze();

    if (!tmp.autoRemove())
        std::printf("database kept: %s\n", qPrintable(path));
    QStringList back;
    const lirvane::TableRequest read{db, QStringLiteral("SELECT * FROM [Table03-10];"), QString(), fields};
    timer.restart();
    cpu = cpuSeconds();
    faults = minorFaults();
    const int got = lirvane::ReadTableRows(read, back);
    const double readS = timer.nsecsElapsed() / 1e9;
    const double readCpu = cpuSeconds() - cpu;
    const long readFaults = minorFaults() - faults;
    db->dbClose();

    std::printf("rows written %d in %.3f s (%.3f s CPU, %ld page faults), read %d in %.3f s (%.3f s CPU, %ld page "
                "faults), %lld values\n",
                written, writeS, writeCpu, writeFaults, got, readS, readCpu, readFaults,
                static_cast<long long>(back.size()));
    // A short count in either direction ends with exit code 1 and without the rates line.
    if (written != rows || got != rows)
        return 1;
    // The peak covers the whole process, including the generated values, not just the database
    // work.
    std::printf("rows_per_s_write=%.0f rows_per_s_read=%.0f peak_rss_mb=%.0f\n", rows / writeS, rows / readS,
                peakRssKb() / 1024.0);
    return 0;
}
