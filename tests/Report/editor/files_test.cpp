// Templates and reports as files: what the user is told when one cannot be
// read or written.
#include "Report/editor/basFiles.h"

#include "platform/richedit/rich_document.h"
#include "tests/support/test_env.h"

#include <QDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace raxo;

namespace {

// Loads as the single word "words", so a successful load can be told from the "before" already in
// the document.
const QByteArray kRtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\f0 words\\par}";

// Words of the system's English ("not rich text", "No such file").
bool englishWords(const QString &text)
{
    // One lowercase Latin letter is enough. Capitals do not count, because an expected message
    // itself contains "RTF".
    for (const QChar c : text)
        if (c >= u'a' && c <= u'z')
            return true;
    return false;
}

} // namespace

TEST(TemplateFiles, FailuresAreToldInTheUsersWords)
{
    const QString d = testenv::freshDir("template_files");
    ASSERT_TRUE(testenv::writeFile(d + "/good.rtf", kRtf));
    ASSERT_TRUE(testenv::writeFile(d + "/plain.rtf", "plain words, no rich text"));
    ASSERT_TRUE(testenv::writeFile(d + "/empty.rtf", ""));
    // Begins like real RTF but opens 100000 groups without closing them, so a valid header alone
    // must not be enough to be accepted.
    ASSERT_TRUE(testenv::writeFile(d + "/deep.rtf", "{\\rtf1" + QByteArray(100000, '{')));
    ASSERT_TRUE(QDir().mkpath(d + "/folder.rtf"));

    // An empty why marks a case that must succeed. The first path is joined with a backslash,
    // which POSIX file systems treat as part of a name, so it loads only if the separator is
    // translated.
    struct Load { const char *name; QString path; const char *why; } loads[] = {
        {"good, joined with \\", d + "\\good.rtf", ""},
        {"missing", d + "/missing.rtf", "文件未找到"},
        {"missing folder", d + "/nowhere/x.rtf", "路径不存在"},
        {"a folder", d + "/folder.rtf", "路径或文件读写错误"},
        {"plain text", d + "/plain.rtf", "文件不是有效的RTF格式文档"},
        {"empty", d + "/empty.rtf", "文件不是有效的RTF格式文档"},
        {"nested too deep", d + "/deep.rtf", "文件不是有效的RTF格式文档"},
    };
    for (const Load &c : loads) {
        SCOPED_TRACE(c.name);
        // Each case gets its own document with known text, so a failed load is shown to leave the
        // old content in place.
        richedit::RichDocument doc;
        doc.setText(QStringLiteral("before"));
        QString why;
        const bool ok = LoadRichTextFile(doc, c.path, &why);
        EXPECT_EQ(ok, *c.why == 0);
        EXPECT_EQ(why, QString::fromUtf8(c.why));
        EXPECT_FALSE(englishWords(why));
        EXPECT_EQ(doc.text().trimmed(), ok ? QStringLiteral("words") : QStringLiteral("before"));
    }

    richedit::RichDocument doc;
    doc.setText(QStringLiteral("report"));
    struct Save { const char *name; QString path; const char *why; } saves[] = {
        {"new file, joined with \\", d + "\\report.rtf", ""},
        {"over the old one", d + "/good.rtf", ""},
        {"missing folder", d + "\\nowhere\\report.rtf", "路径不存在"},
        {"a folder in its place", d + "/folder.rtf", "路径或文件读写错误"},
    };
    for (const Save &c : saves) {
        SCOPED_TRACE(c.name);
        QString why;
        EXPECT_EQ(SaveRichTextFile(doc, c.path, &why), *c.why == 0);
        EXPECT_EQ(why, QString::fromUtf8(c.why));
    }
    {
        QString why;
        // Ten bytes cannot hold even "{\rtf1 report}", which has 14, so the write breaks off
        // partway.
        testenv::FileSizeLimit limit(10);
        EXPECT_FALSE(SaveRichTextFile(doc, d + "/good.rtf", &why));
        EXPECT_EQ(why, QStringLiteral("磁盘已满"));
    }
    // Root passes permission checks, so the refusal cannot be provoked there.
    if (geteuid() != 0) {
        QString why;
        // Write permission is taken from the folder, not from good.rtf, and the save is still
        // expected to fail.
        QFile::setPermissions(d, QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_FALSE(SaveRichTextFile(doc, d + "/good.rtf", &why));
        // Restored before the message is checked, so that the folder can be written to again.
        QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(why, QStringLiteral("没有权限"));
    }

    EXPECT_EQ(ShownPath(QStringLiteral("/data/reports\\P1报告通用.rtf")),
              QDir::toNativeSeparators(QStringLiteral("/data/reports/P1报告通用.rtf")));
}
