// Test entry point: every test program runs with a QApplication on Qt's
// offscreen platform and with its own empty configuration folders, so that
// registry and INI values never leak between runs or into the user's own.
#include "tests/support/test_env.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root;
    root.setAutoRemove(true);
    const QString user = root.filePath("user-config");
    const QString system = root.filePath("system-config");
    QDir().mkpath(user);
    QDir().mkpath(system);
    qputenv("XDG_CONFIG_HOME", user.toUtf8());
    qputenv("XDG_CONFIG_DIRS", system.toUtf8());
    qputenv("HOME", root.filePath("home").toUtf8());
    QDir().mkpath(root.filePath("home"));
    testenv::setConfigRoots(user, system);

    QApplication app(argc, argv);
    QApplication::setApplicationName("nusk-tests");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
