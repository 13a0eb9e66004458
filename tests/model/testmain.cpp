#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The model runs without a display: a core application only. Settings and data go to a
// folder of this run, never the user's.
int main(int argc, char **argv)
{
    QTemporaryDir sandbox;
    if (!sandbox.isValid())
        return 2;
    const QByteArray root = QFile::encodeName(sandbox.path());
    qputenv("TESSALINE_REGISTRY_DIR", root + "/registry");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_RUNTIME_DIR", root);
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
