#include "results/browserenginemodule.h"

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
