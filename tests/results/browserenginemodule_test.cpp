#include "results/browserenginemodule.h"

#include "app/prgclass.h"

#include <QCoreApplication>
#include <QOpenGLContext>

#include <gtest/gtest.h>

// Shared rendering contexts asked for before the application object made Qt create an OpenGL
// context, and load the graphics driver for it, on every start of the program.
TEST(BrowserEngineModule, NoRenderingContextIsMadeBeforeABrowserIs)
{
    const BrowserEngineFactory before = browserEngineFactory();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, false);
    installBrowserEngineModule();
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    EXPECT_EQ(QOpenGLContext::globalShareContext(), nullptr);
    EXPECT_TRUE(bool(browserEngineFactory()));
    setBrowserEngineFactory(before);
}

// The engine kept its profile in "WebBrowser" of the user's whole data folder, a name any
// program may use, and not in the program's own.
TEST(BrowserEngineModule, TheEnginesFolderIsInTheProgramsOwnDataFolder)
{
    prgclass program;
    const QString folder = browserProfileFolder();
    EXPECT_EQ(folder.toStdString(),
              (qEnvironmentVariable("XDG_DATA_HOME") + "/Brindlecote/Tessaline/15.0/WebBrowser")
                  .toStdString());
}
