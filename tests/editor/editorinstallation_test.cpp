/*
 * Checks that createEditDocument gives a SciEditDocument while an EditorInstallation lives, and
 * stops doing so once it is destroyed.
 */
#include "editor/editorinstallation.h"
#include "editor/scieditdocument.h"

#include <gtest/gtest.h>

TEST(EditorInstallation, NewDocumentsAreMadeOnTheEditorControl)
{
    {
        EditorInstallation installed;
        EXPECT_NE(dynamic_cast<SciEditDocument *>(createEditDocument(0x40).get()), nullptr);
    }
    EXPECT_EQ(dynamic_cast<SciEditDocument *>(createEditDocument(0x40).get()), nullptr);
}
