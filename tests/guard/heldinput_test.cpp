/*
 * Checks that releaseHeldInput() clears the modifiers and mouse buttons that simulated input
 * leaves behind, first for five modifier sets, then for two buttons pressed together.
 */
#include "testguard/heldinput.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

// After QTest's key clicks with modifiers and a mouse press with no release, the application
// believes nothing is held any more.
TEST(HeldInputTest, ModifiersAndButtonsLeftHeldAreLetGo)
{
    QLineEdit field;
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    const Qt::KeyboardModifiers cases[] = {
        Qt::ShiftModifier,
        Qt::ControlModifier,
        Qt::AltModifier,
        Qt::MetaModifier,
        Qt::ShiftModifier | Qt::ControlModifier,
    };
    for (const Qt::KeyboardModifiers modifiers : cases) {
        SCOPED_TRACE(testing::Message() << "modifiers 0x" << std::hex << modifiers.toInt());
        QTest::keyClick(&field, Qt::Key_Down, modifiers);
        releaseHeldInput();
        // queryKeyboardModifiers() asks the platform, keyboardModifiers() returns what Qt kept
        // from the last events, so both have to be clear.
        EXPECT_EQ(QGuiApplication::queryKeyboardModifiers(), Qt::NoModifier);
        EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
    }
    QTest::mousePress(&field, Qt::LeftButton, Qt::ShiftModifier);
    QTest::mousePress(&field, Qt::RightButton);
    // Two buttons are down by now, so letting go of just one would fail.
    releaseHeldInput();
    EXPECT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton);
    EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
}
