// The sample report templates of ./run.sh raxo and the tool that points
// Raxo's folder settings at the sample folders.
#include "Report/editor/basRegister.h"

#include "platform/richedit/rich_document.h"
#include "platform/win/registry.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Runs a built tool from the bin folder and returns its exit code, or -1 if it crashed. A tool
// still running after 60 seconds is recorded as a failure of the calling test.
int run(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(testenv::binaryDir() + "/bin/" + tool, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << tool.toStdString();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

TEST(SampleTemplates, AreGbkTemplatesWithMarkersAndAChangedOneIsKept)
{
    const QString dir = testenv::freshDir("sample templates");
    ASSERT_EQ(run("nusk_make_rtf_templates", {dir}), 0);
    const QStringList files = QDir(dir).entryList({"*.rtf"}, QDir::Files);
    // The second half of the test uses files[0] and files[1], so a short list has to stop it here.
    ASSERT_GE(files.size(), 3);
    for (const QString &f : files) {
        SCOPED_TRACE(f.toStdString());
        const QByteArray bytes = testenv::readFile(dir + "/" + f);
        EXPECT_TRUE(bytes.startsWith("{\\rtf1\\ansi\\ansicpg936"));
        richedit::RichDocument d;
        ASSERT_TRUE(d.loadFile(dir + "/" + f));
        int markers = 0;
        // Visits each marker by its opening " {_"; searching on from at + 1 keeps the same marker
        // from being found twice.
        for (int at = d.find(" {_", 0); at >= 0; at = d.find(" {_", at + 1)) {
            const int end = d.text().indexOf("_} ", at);
            ASSERT_GT(end, at);
            // The closing "_} " is three characters long, so end + 3 includes its brace and blank:
            // a marker at 10 whose closing starts at 18 is selected as 11 characters.
            d.select(at, end + 3 - at);
            EXPECT_EQ(d.selProtected(), true);
            EXPECT_EQ(d.selColor(), richedit::CharColor::of(128, 128, 128));
            ++markers;
        }
        // Without this count a template with no markers at all would pass the loop unchecked.
        EXPECT_GT(markers, 0);
        // only the markers are protected: the text around them can be edited
        d.select(0, 1);
        EXPECT_EQ(d.selProtected(), false);
    }
    // a template the user changed is kept, a missing one is made again
    const QString changed = dir + "/" + files[0];
    testenv::writeFile(changed, "{\\rtf1 mine}");
    QFile::remove(dir + "/" + files[1]);
    ASSERT_EQ(run("nusk_make_rtf_templates", {dir}), 0);
    EXPECT_EQ(testenv::readFile(changed), QByteArray("{\\rtf1 mine}"));
    EXPECT_TRUE(QFile::exists(dir + "/" + files[1]));
    // A call without the folder argument is refused with exit code 2.
    EXPECT_EQ(run("nusk_make_rtf_templates", {}), 2);
}

TEST(SampleTemplates, FolderToolKeepsTheUsersChoice)
{
    QFile::remove(win::userStoreFile());
    const QString t = testenv::freshDir("t"), d = testenv::freshDir("d"), r = testenv::freshDir("r");
    // Only the data folder is stored beforehand, so the tool must fill in the other two and leave
    // this one alone.
    raxo::WriteSetting(raxo::settings::FilePath, raxo::settings::DataPath, "/chosen/data");
    ASSERT_EQ(run("nusk_raxo_folders", {t, d, r}), 0);
    EXPECT_EQ(raxo::ReadSetting(raxo::settings::FilePath, raxo::settings::RtfPath), t);
    EXPECT_EQ(raxo::ReadSetting(raxo::settings::FilePath, raxo::settings::DataPath), "/chosen/data");
    EXPECT_EQ(raxo::ReadSetting(raxo::settings::FilePath, raxo::settings::ReportPath), r);
    EXPECT_EQ(run("nusk_raxo_folders", {t}), 2);
}
