/*
 * The tests call the registry functions and check what comes back, mostly through a different
 * spelling of the key or value than the one written. User values live in one text file,
 * userStoreFile(), and machine values in a separate store below the system config root. A test
 * fills a store through the set functions, by planting raw file text, or from helper processes,
 * and then reads it with the query and listing functions. Both stores outlive a test, so the
 * fixture clears them before each one, and the expected lists rely on that empty start.
 */
#include "platform/win/registry.h"

#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace win;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    // Clearing happens before a test and not after it, so the files of the last test that ran stay
    // on disk for inspection.
    void SetUp() override
    {
        // The result is ignored because remove() also returns false when there is no file, which
        // is the normal state on a first run.
        QFile::remove(userStoreFile());
        QDir(testenv::systemConfigRoot() + "/Nusk").removeRecursively();
    }
};

// The two prefixes differ in the case of their first part, "SoftWare" against "Software", and the
// first test depends on that difference. Both end in a separator so that a subkey name can be
// appended directly.
const QString kLirvane = QStringLiteral("SoftWare\\Nusk\\Welb\\Lirvane\\");
const QString kRaxo = QStringLiteral("Software\\Nusk\\Welb\\Raxo\\");

} // namespace

TEST_F(RegistryTest, BothSpellingsAreOneTreeKeepingTheFirstCase)
{
    // This write must stay ahead of the next one: it creates the top key as "SoftWare", and the
    // spelling "Software" in kRaxo then has to join it.
    ASSERT_TRUE(regSetString(HKEY_CURRENT_USER, kLirvane + "Parameter", "SourceData", "D:\\数据\\"));
    ASSERT_TRUE(regSetString(HKEY_CURRENT_USER, kRaxo + "File Path", "Rtf Path", "模板"));

    // Case, and leading, trailing and double separators, do not matter.
    const auto v = regQueryValue(HKEY_CURRENT_USER, "\\software\\\\NUSK\\welb\\LIRVANE\\parameter\\", "sourcedata");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->text, QString("D:\\数据\\"));

    // The empty path names the root of the hive. A single entry proves that the second write did
    // not open a second tree beside the first.
    EXPECT_EQ(regSubKeys(HKEY_CURRENT_USER, ""), QStringList{"SoftWare"});
    EXPECT_EQ(regSubKeys(HKEY_CURRENT_USER, "SOFTWARE\\nusk\\welb"), (QStringList{"Lirvane", "Raxo"}));

    // A later write under another spelling keeps the names first written.
    ASSERT_TRUE(regSetString(HKEY_CURRENT_USER, "SOFTWARE\\NUSK\\WELB\\LIRVANE\\PARAMETER", "SOURCEDATA", "E:\\"));
    // One name in the list shows that the write replaced the value; a lookup sensitive to case
    // would have left "SourceData" and "SOURCEDATA" side by side.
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
    // Each string holds something a line-based text form can lose: outer spaces, a NUL at the end
    // or in the middle, quotes, line breaks, control characters, or a backslash that lands right
    // before the closing quote. The name with quotes, an equals sign and brackets puts the same
    // strain on the name side. 258 needs more than one byte, and 0xffffffff would turn negative in
    // a signed 32-bit number.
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
    // All eight values are written before any is read, so the early ones must also survive the
    // later writes to the same key.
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
    // The brackets are the characters that enclose a key in the store, so a reader that ended the
    // header at the first "]" would cut this path to "Software\a[b". The last part also contains a
    // tab.
    const QString key = QString("Software\\a[b]c%d\\e") + QChar(9) + "f";
    ASSERT_TRUE(regSetString(HKEY_CURRENT_USER, key, "v", "1"));
    EXPECT_EQ(regSubKeys(HKEY_CURRENT_USER, "Software"), QStringList{"a[b]c%d"});
    EXPECT_EQ(regQueryValue(HKEY_CURRENT_USER, key, "v")->text, QString("1"));
}

TEST_F(RegistryTest, MissingKeysAndValuesAndDeletion)
{
    // The store file does not exist yet at this point, so these two checks cover a missing file as
    // well as a missing key.
    EXPECT_FALSE(regKeyExists(HKEY_CURRENT_USER, kLirvane));
    EXPECT_FALSE(regQueryValue(HKEY_CURRENT_USER, kLirvane, "x").has_value());

    ASSERT_TRUE(regSetString(HKEY_CURRENT_USER, kRaxo + "Find List", "0", "a"));
    ASSERT_TRUE(regSetString(HKEY_CURRENT_USER, kRaxo + "Find List\\Deeper", "0", "b"));
    ASSERT_TRUE(regSetString(HKEY_CURRENT_USER, kRaxo + "Bar State", "1", "True"));
    // No call created this key by name; it exists because the writes below it created their
    // parents.
    EXPECT_TRUE(regKeyExists(HKEY_CURRENT_USER, "Software\\Nusk"));
    EXPECT_FALSE(regQueryValue(HKEY_CURRENT_USER, kRaxo + "Bar State", "2").has_value());

    // Deleting takes the whole subtree, including "Deeper", and finds the key in another case. The
    // sibling "Bar State" must remain.
    EXPECT_TRUE(regDeleteKey(HKEY_CURRENT_USER, "software\\nusk\\welb\\raxo\\find list"));
    EXPECT_FALSE(regKeyExists(HKEY_CURRENT_USER, kRaxo + "Find List\\Deeper"));
    EXPECT_FALSE(regKeyExists(HKEY_CURRENT_USER, kRaxo + "Find List"));
    EXPECT_TRUE(regKeyExists(HKEY_CURRENT_USER, kRaxo + "Bar State"));
    // Deleting a key that is already gone reports false, so a true result means that something was
    // removed.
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
    // regSetString refuses the machine hive, so the test fills it with machineStoreWrite, which
    // takes the config root as an argument.
    ASSERT_TRUE(machineStoreWrite(testenv::systemConfigRoot(), "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH",
                                  RegValue::string("/usr/bin/true")));
    EXPECT_EQ(regQueryValue(HKEY_LOCAL_MACHINE, "software\\microsoft\\shared tools\\msinfo", "path")->text,
              QString("/usr/bin/true"));
    // The same path is looked up in the user hive to show that machine keys do not appear there.
    EXPECT_FALSE(regKeyExists(HKEY_CURRENT_USER, "SOFTWARE\\Microsoft"));
    EXPECT_FALSE(regDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft"));
    EXPECT_TRUE(regKeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft"));
}

TEST_F(RegistryTest, UnreadableLinesAreSkipped)
{
    // Four kinds of line meet here: text before any key, a good string, a string without its
    // closing quote, and a number that has no digits. The good line "m" stands last, so reading
    // has to go on after each bad one.
    ASSERT_TRUE(testenv::writeFile(userStoreFile(),
                                   "garbage line\n[Software\\A]\n\"ok\"=string:\"1\"\n\"bad\"=string:\"unterminated\n"
                                   "\"n\"=number:x\n\"m\"=number:12\n"));
    EXPECT_EQ(regValueNames(HKEY_CURRENT_USER, "Software\\A"), (QStringList{"ok", "m"}));
    EXPECT_EQ(regQueryValue(HKEY_CURRENT_USER, "Software\\A", "m")->number, 12u);
}

namespace {

// Joins the given number of names, each one letter repeated, with the letters running from a to z
// and starting again: pathOf(3, 2) gives "aa\bb\cc". The length is parts * nameLength + parts - 1,
// so pathOf(128, 255) has 32640 + 127 = 32767 characters.
QString pathOf(int parts, int nameLength)
{
    QStringList names;
    for (int i = 0; i < parts; ++i)
        names << QString(nameLength, QChar(u'a' + i % 26));
    return names.join(QLatin1Char('\\'));
}

} // namespace

TEST_F(RegistryTest, KeyPathsBeyondTheSystemsBoundsAreRefused)
{
    // At most 512 levels, key names of at most 255 characters, whole paths
    // of at most 32767 characters.
    struct Case {
        const char *what;
        QString path;
        // Each refused path breaks one bound only. 5000 levels of two letters make 14999
        // characters, within the length limit, and the path of 32769 characters has just 129
        // levels.
        bool fits;
    } cases[] = {
        {"512 levels", pathOf(512, 1), true},
        {"513 levels", pathOf(513, 1), false},
        {"5000 levels", pathOf(5000, 2), false},
        {"name of 255", "Software\\" + QString(255, QChar(u'x')), true},
        {"name of 256", "Software\\" + QString(256, QChar(u'x')), false},
        {"path of 32767", pathOf(128, 255), true},
        {"path of 32769", pathOf(128, 255) + "\\z", false},
    };
    for (const Case &c : cases) {
        // Starting each case without a file lets the check for "nothing written" speak for this
        // path alone; a file left by an earlier case that fits would make it fail.
        QFile::remove(userStoreFile());
        EXPECT_EQ(regSetString(HKEY_CURRENT_USER, c.path, "v", "1"), c.fits) << c.what;
        EXPECT_EQ(regKeyExists(HKEY_CURRENT_USER, c.path), c.fits) << c.what;
        const auto v = regQueryValue(HKEY_CURRENT_USER, c.path, "v");
        EXPECT_EQ(v.has_value(), c.fits) << c.what;
        if (!c.fits) {
            EXPECT_FALSE(regCreateKey(HKEY_CURRENT_USER, c.path)) << c.what;
            EXPECT_FALSE(machineStoreWrite(testenv::systemConfigRoot(), c.path, "v", RegValue::dword(1))) << c.what;
            EXPECT_FALSE(QFile::exists(userStoreFile())) << c.what;   // nothing written
        }
    }
    // Separators that are ignored do not count as levels.
    EXPECT_TRUE(regSetString(HKEY_CURRENT_USER, "\\\\" + pathOf(512, 1).replace("\\", "\\\\") + "\\", "v", "2"));
    EXPECT_EQ(regQueryValue(HKEY_CURRENT_USER, pathOf(512, 1), "v")->text, QString("2"));
}

TEST_F(RegistryTest, AStoredKeyBeyondTheBoundsIsAbsentAndTheRestReads)
{
    // A hand-made store with a key far deeper than any the system keeps,
    // and one with an overlong name: both read as absent, with their
    // values; the keys around them read as usual.
    QByteArray deep = "[" + pathOf(200000, 1).toUtf8() + "]\n\"deep\"=string:\"x\"\n";
    QByteArray text = "[Software\\Before]\n\"a\"=number:1\n" + deep + "[Software\\" + QByteArray(256, 'n')
        + "]\n\"long\"=number:3\n[Software\\After]\n\"b\"=number:2\n";
    ASSERT_TRUE(testenv::writeFile(userStoreFile(), text));
    EXPECT_EQ(regSubKeys(HKEY_CURRENT_USER, "Software"), (QStringList{"Before", "After"}));
    // "a" is the first name of the deep path, so its absence shows that the refused key left no
    // partial chain of parents behind.
    EXPECT_FALSE(regKeyExists(HKEY_CURRENT_USER, "a"));
    // A value below a refused header must be dropped with it, not credited to the root or to the
    // key read before it.
    EXPECT_EQ(regValueNames(HKEY_CURRENT_USER, ""), QStringList());
    EXPECT_EQ(regQueryValue(HKEY_CURRENT_USER, "Software\\Before", "a")->number, 1u);
    EXPECT_EQ(regQueryValue(HKEY_CURRENT_USER, "Software\\After", "b")->number, 2u);
    // A write keeps what could be read.
    ASSERT_TRUE(regSetNumber(HKEY_CURRENT_USER, "Software\\After", "c", 4));
    EXPECT_EQ(regValueNames(HKEY_CURRENT_USER, "Software\\After"), (QStringList{"b", "c"}));
    EXPECT_EQ(regQueryValue(HKEY_CURRENT_USER, "Software\\Before", "a")->number, 1u);
    // The deep path alone takes 399999 bytes, so a file below 1000 bytes shows that the write did
    // not carry the refused key along.
    EXPECT_LT(QFileInfo(userStoreFile()).size(), 1000);
}

TEST_F(RegistryTest, LargeStoresReadAndWriteBackWhole)
{
    // Thousands of keys below one key and of values in one key, as another
    // program could have left them, with names that differ only in case.
    constexpr int kKeys = 12000;
    constexpr int kValues = 30000;
    QByteArray text = "; Nusk registry store, format 1\n[]\n\n[Many]\n";
    for (int i = 0; i < kKeys; ++i)
        text += "\n[Many\\Key " + QByteArray::number(i) + "]\n\"v\"=number:" + QByteArray::number(i) + "\n";
    text += "\n[Values]\n";
    for (int i = 0; i < kValues; ++i)
        text += "\"Value " + QByteArray::number(i) + "\"=string:\"" + QByteArray::number(i * 7) + "\"\n";
    // Later spellings of a key or value name their first.
    text += "[MANY\\KEY 17]\n\"V\"=number:99\n[values]\n\"VALUE 5\"=string:\"five\"\n[Many\\Ärger]\n[MANY\\ärger]\n\"ü\"=number:1\n\"Ü\"=number:2\n";
    ASSERT_TRUE(testenv::writeFile(userStoreFile(), text));

    const QStringList keys = regSubKeys(HKEY_CURRENT_USER, "many");
    // The extra key is "Ärger": its two spellings count once, and "[MANY\KEY 17]" adds none. This
    // also requires case folding beyond ASCII.
    ASSERT_EQ(keys.size(), kKeys + 1);
    EXPECT_EQ(keys.first(), QString("Key 0"));
    EXPECT_EQ(keys[kKeys - 1], QString("Key %1").arg(kKeys - 1));
    EXPECT_EQ(keys.last(), QString("Ärger"));
    const QStringList names = regValueNames(HKEY_CURRENT_USER, "VALUES");
    ASSERT_EQ(names.size(), kValues);
    EXPECT_EQ(names[12345], QString("Value 12345"));
    // The later section repeats the value under "V", and the last number wins over the 17 written
    // by the loop.
    EXPECT_EQ(regQueryValue(HKEY_CURRENT_USER, "Many\\key 17", "v")->number, 99u);
    EXPECT_EQ(regQueryValue(HKEY_CURRENT_USER, QString("Many\\key %1").arg(kKeys - 1), "V")->number, quint32(kKeys - 1));
    EXPECT_EQ(regQueryValue(HKEY_CURRENT_USER, "values", "value 5")->text, QString("five"));
    EXPECT_EQ(regQueryValue(HKEY_CURRENT_USER, "values", QString("value %1").arg(kValues - 1))->text,
              QString::number((kValues - 1) * 7));
    // The name comes from the first spelling, "ü", while the number 2 checked next comes from the
    // later line for "Ü".
    EXPECT_EQ(regValueNames(HKEY_CURRENT_USER, "many\\ÄRGER"), QStringList{"ü"});
    EXPECT_EQ(regQueryValue(HKEY_CURRENT_USER, "many\\ärger", "ü")->number, 2u);

    // A change writes back every key and value, in order, and the changed
    // and deleted ones as changed.
    ASSERT_TRUE(regSetString(HKEY_CURRENT_USER, "Values", "value 25000", "changed"));
    ASSERT_TRUE(regDeleteValue(HKEY_CURRENT_USER, "Values", "Value 0"));
    ASSERT_TRUE(regDeleteKey(HKEY_CURRENT_USER, "Many\\Key 1"));
    ASSERT_TRUE(regSetNumber(HKEY_CURRENT_USER, "Many\\New", "n", 1));
    const QStringList keys2 = regSubKeys(HKEY_CURRENT_USER, "Many");
    // One key was deleted and one added, so the count is unchanged. It also shows that deleting
    // "Key 1" spared the names that begin with it, such as "Key 10".
    ASSERT_EQ(keys2.size(), kKeys + 1);
    EXPECT_EQ(keys2[1], QString("Key 2"));
    EXPECT_EQ(keys2.last(), QString("New"));
    const QStringList names2 = regValueNames(HKEY_CURRENT_USER, "Values");
    ASSERT_EQ(names2.size(), kValues - 1);
    EXPECT_EQ(names2.first(), QString("Value 1"));
    EXPECT_EQ(names2.last(), QString("Value %1").arg(kValues - 1));
    EXPECT_EQ(regQueryValue(HKEY_CURRENT_USER, "Values", "Value 25000")->text, QString("changed"));
    EXPECT_EQ(regQueryValue(HKEY_CURRENT_USER, "Values", "Value 25001")->text, QString::number(25001 * 7));
    EXPECT_FALSE(regQueryValue(HKEY_CURRENT_USER, "Values", "Value 0").has_value());
    EXPECT_EQ(regQueryValue(HKEY_CURRENT_USER, "Many\\Key 2", "v")->number, 2u);
    EXPECT_FALSE(regKeyExists(HKEY_CURRENT_USER, "Many\\Key 1"));
}

TEST_F(RegistryTest, ParallelWritersFromSeparateProcessesLoseNothing)
{
    constexpr int kWriters = 16;
    // A QProcess can be neither copied nor moved, so the vector holds pointers to them.
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int i = 0; i < kWriters; ++i) {
        auto p = std::make_unique<QProcess>();
        // start() does not wait for the child to finish, so the sixteen helpers overlap and
        // compete to change the same key of one file.
        p->start(WINSYS_HELPER, {"set", kLirvane + "Parameter", QString("Value%1").arg(i), QString("写入%1").arg(i)});
        procs.push_back(std::move(p));
    }
    for (auto &p : procs) {
        ASSERT_TRUE(p->waitForFinished(30000));
        // A crash and a failed write are told apart here: the helper exits with 3 when
        // regSetString returns false.
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }
    for (int i = 0; i < kWriters; ++i) {
        const auto v = regQueryValue(HKEY_CURRENT_USER, kLirvane + "Parameter", QString("value%1").arg(i));
        ASSERT_TRUE(v.has_value()) << i;
        EXPECT_EQ(v->text, QString("写入%1").arg(i));
    }
    // The loop above proves that no value was lost; the count proves that none was stored twice or
    // under a damaged name.
    EXPECT_EQ(regValueNames(HKEY_CURRENT_USER, kLirvane + "Parameter").size(), kWriters);
}
