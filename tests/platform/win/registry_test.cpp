#include "platform/win/registry.h"

#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace win;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(userStoreFile());
        QDir(testenv::systemConfigRoot() + "/Nusk").removeRecursively();
    }
};

const QString kLirvane = QStringLiteral("SoftWare\\Nusk\\Welb\\Lirvane\\");
const QString kRaxo = QStringLiteral("Software\\Nusk\\Welb\\Raxo\\");

} // namespace

TEST_F(RegistryTest, BothSpellingsAreOneTreeKeepingTheFirstCase)
{
    ASSERT_TRUE(regSetString(HKEY_CURRENT_USER, kLirvane + "Parameter", "SourceData", "D:\\数据\\"));
    ASSERT_TRUE(regSetString(HKEY_CURRENT_USER, kRaxo + "File Path", "Rtf Path", "模板"));

    // Case, and leading, trailing and double separators, do not matter.
    const auto v = regQueryValue(HKEY_CURRENT_USER, "\\software\\\\NUSK\\welb\\LIRVANE\\parameter\\", "sourcedata");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->text, QString("D:\\数据\\"));

    EXPECT_EQ(regSubKeys(HKEY_CURRENT_USER, ""), QStringList{"SoftWare"});
    EXPECT_EQ(regSubKeys(HKEY_CURRENT_USER, "SOFTWARE\\nusk\\welb"), (QStringList{"Lirvane", "Raxo"}));

    // A later write under another spelling keeps the names first written.
    ASSERT_TRUE(regSetString(HKEY_CURRENT_USER, "SOFTWARE\\NUSK\\WELB\\LIRVANE\\PARAMETER", "SOURCEDATA", "E:\\"));
    EXPECT_EQ(regValueNames(HKEY_CURRENT_USER, kLirvane + "Parameter"), QStringList{"SourceData"});
    EXPECT_EQ(regQueryValue(HKEY_CURRENT_USER, kLirvane + "Parameter", "SourceData")->text, QString("E:\\"));

    // The store is readable UTF-8 text with the keys as written.
    const QByteArray file = testenv::readFile(userStoreFile());
    EXPECT_TRUE(file.contains("[SoftWare\\Nusk\\Welb\\Lirvane\\Parameter]"));
    EXPECT_TRUE(file.contains(QString("模板").toUtf8()));
    EXPECT_TRUE(userStoreFile().startsWith(testenv::userConfigRoot() + "/Nusk/"));
}

TEST_F(RegistryTest, TypedValuesSurviveTheTextForm)
{
    struct Case { QString name; RegValue value; } cases[] = {
        {"plain", RegValue::string("C:\\Program Files\\")},
        {"with nul", RegValue::string(QString("  路径 ") + QChar(0))},
        {"inner nul", RegValue::string(QString("a") + QChar(0) + "b")},
        {"quotes \"and\" = [x]", RegValue::string("say \"hi\"\r\n\tnext\\")},
        {"control", RegValue::string(QString("x") + QChar(1) + QChar(0x7f))},
        {"empty", RegValue::string("")},
        {"number", RegValue::dword(258)},
        {"max", RegValue::dword(0xffffffffu)},
    };
    for (const auto &c : cases)
        ASSERT_TRUE(regSetValue(HKEY_CURRENT_USER, "Software\\Types", c.name, c.value)) << c.name.toStdString();
    for (const auto &c : cases) {
        const auto v = regQueryValue(HKEY_CURRENT_USER, "Software\\Types", c.name);
        ASSERT_TRUE(v.has_value()) << c.name.toStdString();
        EXPECT_EQ(*v, c.value) << c.name.toStdString();
    }
    // Setting a number over a string changes its type.
    ASSERT_TRUE(regSetNumber(HKEY_CURRENT_USER, "Software\\Types", "plain", 7));
    EXPECT_EQ(regQueryValue(HKEY_CURRENT_USER, "Software\\Types", "plain")->type, RegType::Number);
}

TEST_F(RegistryTest, KeysWithOddNamesRoundTrip)
{
    const QString key = QString("Software\\a[b]c%d\\e") + QChar(9) + "f";
    ASSERT_TRUE(regSetString(HKEY_CURRENT_USER, key, "v", "1"));
    EXPECT_EQ(regSubKeys(HKEY_CURRENT_USER, "Software"), QStringList{"a[b]c%d"});
    EXPECT_EQ(regQueryValue(HKEY_CURRENT_USER, key, "v")->text, QString("1"));
}

TEST_F(RegistryTest, MissingKeysAndValuesAndDeletion)
{
    EXPECT_FALSE(regKeyExists(HKEY_CURRENT_USER, kLirvane));
    EXPECT_FALSE(regQueryValue(HKEY_CURRENT_USER, kLirvane, "x").has_value());

    ASSERT_TRUE(regSetString(HKEY_CURRENT_USER, kRaxo + "Find List", "0", "a"));
    ASSERT_TRUE(regSetString(HKEY_CURRENT_USER, kRaxo + "Find List\\Deeper", "0", "b"));
    ASSERT_TRUE(regSetString(HKEY_CURRENT_USER, kRaxo + "Bar State", "1", "True"));
    EXPECT_TRUE(regKeyExists(HKEY_CURRENT_USER, "Software\\Nusk"));
    EXPECT_FALSE(regQueryValue(HKEY_CURRENT_USER, kRaxo + "Bar State", "2").has_value());

    EXPECT_TRUE(regDeleteKey(HKEY_CURRENT_USER, "software\\nusk\\welb\\raxo\\find list"));
    EXPECT_FALSE(regKeyExists(HKEY_CURRENT_USER, kRaxo + "Find List\\Deeper"));
    EXPECT_FALSE(regKeyExists(HKEY_CURRENT_USER, kRaxo + "Find List"));
    EXPECT_TRUE(regKeyExists(HKEY_CURRENT_USER, kRaxo + "Bar State"));
    EXPECT_FALSE(regDeleteKey(HKEY_CURRENT_USER, kRaxo + "Find List"));

    EXPECT_TRUE(regDeleteValue(HKEY_CURRENT_USER, kRaxo + "Bar State", "1"));
    EXPECT_FALSE(regDeleteValue(HKEY_CURRENT_USER, kRaxo + "Bar State", "1"));
    EXPECT_TRUE(regKeyExists(HKEY_CURRENT_USER, kRaxo + "Bar State")); // an empty key stays

    EXPECT_TRUE(regCreateKey(HKEY_CURRENT_USER, "Software\\Empty\\Key"));
    EXPECT_TRUE(regKeyExists(HKEY_CURRENT_USER, "software\\empty\\key"));
}

TEST_F(RegistryTest, MachineValuesAreReadOnlyAndSeparate)
{
    EXPECT_FALSE(regSetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\X", "v", "1"));
    ASSERT_TRUE(machineStoreWrite(testenv::systemConfigRoot(), "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH",
                                  RegValue::string("/usr/bin/true")));
    EXPECT_EQ(regQueryValue(HKEY_LOCAL_MACHINE, "software\\microsoft\\shared tools\\msinfo", "path")->text,
              QString("/usr/bin/true"));
    EXPECT_FALSE(regKeyExists(HKEY_CURRENT_USER, "SOFTWARE\\Microsoft"));
    EXPECT_FALSE(regDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft"));
    EXPECT_TRUE(regKeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft"));
}

TEST_F(RegistryTest, UnreadableLinesAreSkipped)
{
    ASSERT_TRUE(testenv::writeFile(userStoreFile(),
                                   "garbage line\n[Software\\A]\n\"ok\"=string:\"1\"\n\"bad\"=string:\"unterminated\n"
                                   "\"n\"=number:x\n\"m\"=number:12\n"));
    EXPECT_EQ(regValueNames(HKEY_CURRENT_USER, "Software\\A"), (QStringList{"ok", "m"}));
    EXPECT_EQ(regQueryValue(HKEY_CURRENT_USER, "Software\\A", "m")->number, 12u);
}

TEST_F(RegistryTest, ParallelWritersFromSeparateProcessesLoseNothing)
{
    constexpr int kWriters = 16;
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int i = 0; i < kWriters; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(WINSYS_HELPER, {"set", kLirvane + "Parameter", QString("Value%1").arg(i), QString("写入%1").arg(i)});
        procs.push_back(std::move(p));
    }
    for (auto &p : procs) {
        ASSERT_TRUE(p->waitForFinished(30000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }
    for (int i = 0; i < kWriters; ++i) {
        const auto v = regQueryValue(HKEY_CURRENT_USER, kLirvane + "Parameter", QString("value%1").arg(i));
        ASSERT_TRUE(v.has_value()) << i;
        EXPECT_EQ(v->text, QString("写入%1").arg(i));
    }
    EXPECT_EQ(regValueNames(HKEY_CURRENT_USER, kLirvane + "Parameter").size(), kWriters);
}
