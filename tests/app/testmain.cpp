#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Widget tests need an application object; ctest runs them on the offscreen platform.
// Settings go to a registry folder of the run's own, never the user's.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir registryFolder;
    if (!qEnvironmentVariableIsSet("TESSALINE_REGISTRY_DIR"))
        qputenv("TESSALINE_REGISTRY_DIR", registryFolder.path().toUtf8());
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
