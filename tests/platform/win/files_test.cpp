/*
 * Runs the win file functions mostly against real folders: name lookup, existence, listings, copy,
 * delete, and reads and writes of whole files. Tests that touch the disk take a folder from
 * testenv::freshDir, fill it through testenv::writeFile and check contents with testenv::readFile,
 * apart from the functions under test. A FileError tests true when it holds an error, so
 * EXPECT_FALSE on a returned one means success.
 */
#include "platform/win/files.h"

#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>

using namespace win;

TEST(Files, NamesResolveIgnoringCase)
{
    const QString d = testenv::freshDir("resolve");
    testenv::writeFile(d + "/Data/Project.MDB", "p");
    testenv::writeFile(d + "/Data/NUSK.DAT", "upper");
    // Stands beside NUSK.DAT as a second file. Where the file system ignores case, this write
    // would replace the first one and the variant cases below would mean nothing.
    testenv::writeFile(d + "/Data/nusk.dat", "lower");
    testenv::writeFile(d + "/Data/Temp.xls", "t");
    testenv::writeFile(d + "/Data/temp.XLS", "T");

    // Nusk.dat has no exact match but two variants: "N" (0x4E) sorts before "n" (0x6E), so
    // NUSK.DAT is taken. The same order picks Temp.xls over temp.XLS.
    struct Case { QString asked; QString found; } cases[] = {
        {d + "\\data\\project.mdb", d + "/Data/Project.MDB"},   // "\" separators, every part resolved
        {d + "/Data/NUSK.DAT", d + "/Data/NUSK.DAT"},             // exact name first
        {d + "/Data/nusk.dat", d + "/Data/nusk.dat"},
        {d + "/Data/Nusk.dat", d + "/Data/NUSK.DAT"},             // several variants: first in sorted order
        {d + "/DATA/TEMP.XLS", d + "/Data/Temp.xls"},
        {d + "/data/missing/x.mdb", d + "/Data/missing/x.mdb"},   // the missing part and below stay as given
        {d + "/Data/", d + "/Data/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(resolvePath(c.asked), c.found) << c.asked.toStdString();
    // The path need not exist for this: the text alone is changed, and mixed separators come out
    // alike.
    EXPECT_EQ(toNativeSeparators("C:\\a\\b/c"), QString("C:/a/b/c"));
}

TEST(Files, ExistenceOfFilesAndFolders)
{
    const QString d = testenv::freshDir("exists");
    testenv::writeFile(d + "/a.mdb", "x");
    // A folder with a file's name: fileExists has to look at the kind of entry, as the name alone
    // would pass.
    QDir().mkpath(d + "/Folder.mdb");
    EXPECT_TRUE(fileExists(d + "\\A.MDB"));
    EXPECT_FALSE(fileExists(d + "/Folder.mdb"));
    EXPECT_FALSE(fileExists(d + "/none"));
    EXPECT_FALSE(fileExists(""));
    EXPECT_TRUE(folderExists(d + "\\folder.MDB\\"));
    EXPECT_FALSE(folderExists(d + "/a.mdb"));
    // Root may read a file whatever its mode, so the check inside would fail for that user.
    if (::geteuid() != 0) {
        testenv::writeFile(d + "/locked.mdb", "x");
        // Takes read permission away, so the file is there but cannot be opened for reading;
        // fileExists answers false for it.
        QFile::setPermissions(d + "/locked.mdb", QFileDevice::WriteOwner);
        EXPECT_FALSE(fileExists(d + "/locked.mdb"));
    }
}

TEST(Files, ListingsHoldMatchingRegularFilesSortedIgnoringCase)
{
    const QString d = testenv::freshDir("list");
    for (const char *n : {"b.mdb", "A.MDB", "c.Mdb", "Temp.XLS", "notes.txt", "x.mdbx"})
        testenv::writeFile(d + "/" + n, "x");
    // Fits *.mdb by name, yet must stay out of the listings because it is a folder.
    QDir().mkpath(d + "/folder.mdb");
    FileError err;
    // x.mdbx stays out because the pattern has to cover the whole name.
    EXPECT_EQ(listFiles(d + "\\", "*.mdb", &err), (QStringList{"A.MDB", "b.mdb", "c.Mdb"}));
    EXPECT_FALSE(err);
    EXPECT_EQ(listFiles(d, "*.xls"), QStringList{"Temp.XLS"});
    EXPECT_EQ(listFiles(d, "*.*").size(), 6);
    // An empty list could also mean that nothing matched, so the caller needs err to recognise a
    // missing folder.
    EXPECT_TRUE(listFiles(d + "/none", "*.mdb", &err).isEmpty());
    EXPECT_EQ(err.number, ErrPathNotFound);
    EXPECT_EQ(err.description, QString("路径不存在"));
}

TEST(Files, CopyReplacesTheTargetAndReportsErrors)
{
    const QString d = testenv::freshDir("copy");
    testenv::writeFile(d + "/Book.xls", "new contents");
    testenv::writeFile(d + "/TEMP.XLS", "old");
    // Source and target both differ in case from the names on disk, so both have to be resolved
    // before the copy.
    EXPECT_FALSE(copyFile(d + "\\book.xls", d + "\\Temp.XLS"));
    EXPECT_EQ(testenv::readFile(d + "/TEMP.XLS"), QByteArray("new contents"));
    EXPECT_FALSE(QFile::exists(d + "/Temp.XLS")); // the existing case variant was replaced, not doubled
    EXPECT_EQ(QDir(d).entryList(QDir::Files).size(), 2); // no temporary left behind

    // A missing file in an existing folder gives ErrFileNotFound. A missing folder on either side
    // gives ErrPathNotFound, even if the file is missing with it.
    EXPECT_EQ(copyFile(d + "/none.xls", d + "/x.xls").number, ErrFileNotFound);
    EXPECT_EQ(copyFile(d + "/nodir/none.xls", d + "/x.xls").number, ErrPathNotFound);
    EXPECT_EQ(copyFile(d + "/Book.xls", d + "/nodir/x.xls").number, ErrPathNotFound);

    EXPECT_FALSE(deleteFile(d + "\\temp.xls"));
    EXPECT_FALSE(QFile::exists(d + "/TEMP.XLS"));
    // The file went with the first delete; deleting it again counts as an error, not as success.
    EXPECT_EQ(deleteFile(d + "/temp.xls").number, ErrFileNotFound);
    EXPECT_EQ(deleteFile(d + "/nodir/temp.xls").number, ErrPathNotFound);
}

TEST(Files, ErrnoBecomesTheProgramsErrorNumbers)
{
    // fileMissing separates the two meanings of ENOENT: true gives 53 for the file, false gives 76
    // for the path. The numbers are written out instead of using the constants, so a changed value
    // shows here.
    struct Case { int err; bool fileMissing; int number; const char *text; } cases[] = {
        {ENOENT, true, 53, "文件未找到"},
        {ENOENT, false, 76, "路径不存在"},
        {ENOTDIR, false, 76, "路径不存在"},
        {EACCES, false, 70, "没有权限"},
        {EROFS, false, 70, "没有权限"},
        {ENXIO, false, 68, "设备未准备好"},
        {ENOMEDIUM, false, 71, "驱动器没有准备好"},
        {EIO, false, 75, "路径或文件读写错误"},
        {ENOSPC, false, 61, "磁盘已满"},
    };
    for (const auto &c : cases) {
        const FileError e = fileErrorFromErrno(c.err, c.fileMissing);
        EXPECT_EQ(e.number, c.number) << c.err;
        EXPECT_EQ(e.description, QString::fromUtf8(c.text)) << c.err;
    }
    EXPECT_FALSE(fileErrorFromErrno(0));
}

// A disk that takes only part of a file (here a size limit on the process,
// as a full disk would): a copy or a write fails and the file that was
// there stays whole. Small files matter most: their bytes sit in a buffer
// until the end, where a failed flush was not seen.
TEST(Files, ShortWritesFailAndKeepTheOldFile)
{
    const QString d = testenv::freshDir("short");
    for (int size : {3000, 40000, 200000}) {
        const QByteArray fresh(size, 'n');
        ASSERT_TRUE(testenv::writeFile(d + "/source.bin", fresh));
        ASSERT_TRUE(testenv::writeFile(d + "/target.bin", "old"));
        FileError copied;
        // Starts as true so that a write which reports nothing cannot pass for a failed one.
        bool written = true;
        QString why;
        {
            // Half the size lets some bytes through, 1500 of 3000 for instance. The limit ends
            // with this block; the outcomes are kept in variables so that the checks and the retry
            // run without it.
            testenv::FileSizeLimit limit(size / 2);
            copied = copyFile(d + "/source.bin", d + "/target.bin");
            written = writeFileAtomically(d + "/target.bin", fresh, &why);
        }
        EXPECT_TRUE(copied) << size;
        EXPECT_FALSE(written) << size;
        EXPECT_FALSE(why.isEmpty()) << size;
        EXPECT_EQ(testenv::readFile(d + "/target.bin"), QByteArray("old")) << size;
        EXPECT_EQ(QDir(d).entryList(QDir::Files).size(), 2) << size;   // no temporary file left
        // With room, both go through.
        EXPECT_FALSE(copyFile(d + "/source.bin", d + "/target.bin")) << size;
        EXPECT_EQ(testenv::readFile(d + "/target.bin"), fresh) << size;
        EXPECT_TRUE(writeFileAtomically(d + "/target.bin", "again"));
        EXPECT_EQ(testenv::readFile(d + "/target.bin"), QByteArray("again"));
    }
}

// Reading and writing whole files say why they failed with the layer's own
// error numbers; a path shows with the platform's separators.
TEST(Files, WholeFileReadsAndWritesNameTheirFailure)
{
    const QString d = testenv::freshDir("whole");
    ASSERT_TRUE(testenv::writeFile(d + "/Sub/Kept.rtf", "old"));
    ASSERT_TRUE(QDir().mkpath(d + "/Sub/folder.rtf"));

    struct Read { QString path; int number; QByteArray bytes; } reads[] = {
        {d + "\\sub\\kept.RTF", ErrNone, "old"},          // "\" and any case
        {d + "/Sub/missing.rtf", ErrFileNotFound, {}},
        {d + "/NoSuch/missing.rtf", ErrPathNotFound, {}},
        {d + "/Sub/folder.rtf", ErrPathFileAccess, {}},
    };
    for (const Read &r : reads) {
        FileError e;
        // A value no case expects: success must set ErrNone itself and not just leave the number
        // alone.
        e.number = -1;
        EXPECT_EQ(readWholeFile(r.path, &e), r.bytes) << r.path.toStdString();
        EXPECT_EQ(e.number, r.number) << r.path.toStdString();
        EXPECT_EQ(e.description, fileErrorText(r.number)) << r.path.toStdString();
    }

    struct Write { QString path; int number; } writes[] = {
        {d + "\\Sub\\New.rtf", ErrNone},
        {d + "/NoSuch/New.rtf", ErrPathNotFound},
        {d + "/Sub/folder.rtf", ErrPathFileAccess},
    };
    for (const Write &w : writes) {
        FileError e;
        e.number = -1;
        EXPECT_EQ(writeFileAtomically(w.path, "new", &e), w.number == ErrNone) << w.path.toStdString();
        EXPECT_EQ(e.number, w.number) << w.path.toStdString();
        QString why = QStringLiteral("-");
        // The QString overload gives the text alone. For New.rtf this is a second write, over the
        // file just made.
        writeFileAtomically(w.path, "new", &why);
        if (w.number != ErrNone) {
            EXPECT_EQ(why, fileErrorText(w.number)) << w.path.toStdString();
        }
    }
    EXPECT_EQ(testenv::readFile(d + "/Sub/New.rtf"), QByteArray("new"));

    // A disk that takes only part of the file: "磁盘已满", the old file whole.
    {
        FileError e;
        testenv::FileSizeLimit limit(1000);
        // 5000 bytes against a limit of 1000, so the write breaks off partway and must not have
        // touched Kept.rtf yet.
        EXPECT_FALSE(writeFileAtomically(d + "/Sub/Kept.rtf", QByteArray(5000, 'x'), &e));
        EXPECT_EQ(e.number, ErrDiskFull);
    }
    EXPECT_EQ(testenv::readFile(d + "/Sub/Kept.rtf"), QByteArray("old"));

    EXPECT_EQ(displayPath("C:\\a\\b/c.rtf"), QDir::toNativeSeparators("C:/a/b/c.rtf"));
    // The condition picks the separator that is foreign to the platform, so the check holds with
    // either kind.
    EXPECT_FALSE(displayPath(d + "\\Sub\\Kept.rtf").contains(QDir::separator() == u'/' ? u'\\' : u'/'));
}
