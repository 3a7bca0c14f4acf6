/*
 * Checks across real processes that one program can hold its instance lock only once at a time.
 * The helper program plays the other copy: "try" ends with 0 when it gets the lock and 2 when it
 * is refused, while "hold" keeps the lock and creates a file once it is ready.
 */
#include "platform/win/instance.h"

#include "tests/support/test_env.h"

#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

using namespace win;

namespace {

bool waitForFile(const QString &path, int ms)
{
    for (int waited = 0; waited < ms; waited += 20) {
        if (QFile::exists(path))
            return true;
        QThread::msleep(20);
    }
    return false;
}

// Returns the helper's exit code, or -1 if it does not start or finish within 20 seconds, which
// matches neither expected code.
int tryInOtherProcess(const QString &program)
{
    QProcess p;
    p.start(WINSYS_HELPER, {"try", program});
    if (!p.waitForFinished(20000))
        return -1;
    return p.exitCode();
}

} // namespace

TEST(SingleInstance, SecondCopyIsRefusedUntilTheFirstEnds)
{
    SingleInstance first("Lirvane");
    ASSERT_TRUE(first.acquire());
    EXPECT_TRUE(first.held());
    EXPECT_EQ(tryInOtherProcess("Lirvane"), 2);
    EXPECT_EQ(tryInOtherProcess("Quarno"), 0); // another program has its own lock
    first.release();
    EXPECT_EQ(tryInOtherProcess("Lirvane"), 0);
}

TEST(SingleInstance, LockOfARunningProcessIsRefusedAndTakenOverWhenItDies)
{
    const QString ready = testenv::freshDir("instance") + "/ready";
    QProcess holder;
    holder.start(WINSYS_HELPER, {"hold", "Lirvane", ready});
    ASSERT_TRUE(holder.waitForStarted(10000));
    // A started process may not have the lock yet, so acquire() must wait for this file.
    ASSERT_TRUE(waitForFile(ready, 10000));

    SingleInstance second("Lirvane");
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(second.alreadyRunning());
    EXPECT_TRUE(QFile::exists(second.lockFile()));

    holder.kill(); // SIGKILL: the lock file stays behind
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_TRUE(QFile::exists(second.lockFile()));

    EXPECT_TRUE(second.acquire());
    EXPECT_FALSE(second.alreadyRunning());
    EXPECT_EQ(tryInOtherProcess("Lirvane"), 2);
}
