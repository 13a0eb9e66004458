/*
 * Checks that cursors, a window title and control text changed while a scope object lives are back
 * once it is destroyed, so the tests make their changes in an inner block and assert after it
 * closes. The override cursor is an application-wide stack shared by the tests, so whatever a test
 * pushes must be popped before it ends.
 */
#include "app/ui/windowcontrol.h"

#include <QGuiApplication>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

Qt::CursorShape screenCursor()
{
    // Null when the override stack is empty, which is read here as the plain arrow.
    const QCursor *c = QGuiApplication::overrideCursor();
    return c ? c->shape() : Qt::ArrowCursor;
}

} // namespace

TEST(WindowControl, ScreenCursorIsBackAfterTheScope)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        WindowControl scope(WindowControl::kScreenCursor, nullptr);
        scope.setBusyCursor();
        scope.setBusyCursor(); // already the hourglass: nothing more pushed
        EXPECT_EQ(screenCursor(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    QGuiApplication::setOverrideCursor(QCursor(Qt::IBeamCursor));
    {
        WindowControl scope(WindowControl::kScreenCursor, nullptr);
        scope.setBusyCursor();
        // Replaces the top entry without pushing: the stack goes from I-beam, wait to I-beam,
        // cross, and one pop at the scope's end uncovers the I-beam.
        QGuiApplication::changeOverrideCursor(QCursor(Qt::CrossCursor));
    }
    EXPECT_EQ(screenCursor(), Qt::IBeamCursor);
    // Pops the test's own entry; a leftover from the scope would fail the null check below.
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(WindowControl, CaptionIsBackAndStatusItemKeepsItsText)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tessaline Pro"));
    QLabel status;
    {
        WindowControl scope(7, &window, &status);
        scope.setBusyCursor();
        window.setWindowTitle(QStringLiteral("[1/3] Tessaline Pro"));
        scope.item()->setText(QStringLiteral("Validating 3 of 3"));
        scope.extraText().setString(u"scratch");
    }
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tessaline Pro"));
    // Unlike the title, text set through item() outlives the scope.
    EXPECT_EQ(status.text(), QStringLiteral("Validating 3 of 3"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(WindowControl, ControlTextOfAChildControl)
{
    QWidget window;
    auto *label = new QLabel(QStringLiteral("Ready"), &window);
    {
        WindowControl scope(WindowControl::kControlText, label);
        label->setText(QStringLiteral("Working"));
    }
    EXPECT_EQ(label->text(), QStringLiteral("Ready"));
}

TEST(WindowControl, ControlCursorIsRestored)
{
    QWidget window, pointing;
    auto *plain = new QWidget(&window);
    pointing.setCursor(Qt::PointingHandCursor);
    {
        WindowControl a(WindowControl::kControlCursor, plain);
        WindowControl b(WindowControl::kControlCursor, &pointing);
        plain->setCursor(Qt::WaitCursor);
        pointing.setCursor(Qt::WaitCursor);
    }
    // A shape check would not do: setting an arrow explicitly also sets this attribute and stops
    // the widget inheriting its parent's cursor.
    EXPECT_FALSE(plain->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(pointing.cursor().shape(), Qt::PointingHandCursor);

    // A null control with the cursor flag saves and restores nothing.
    WindowControl none(WindowControl::kControlCursor | WindowControl::kControlText, nullptr);
    EXPECT_EQ(none.control(), nullptr);
}
