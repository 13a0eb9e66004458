#pragma once

#include "foundation/qvregistryexw.h"

#include <gtest/gtest.h>

// The installation record of a program installed in folder: "tessaline" validates, and
// "tessaline-editor" edits.
inline void writeInstallRecord(const char16_t *folder)
{
    const char16_t *product = u"Software\\Brindlecote\\Tessaline v4";
    ASSERT_TRUE(writeRegistryString(u"InstallDirV150", folder, RegistryRoot::CurrentUser,
                                    product));
    ASSERT_TRUE(
        writeRegistryString(u"ValidatorEXE", u"tessaline", RegistryRoot::CurrentUser, product));
    ASSERT_TRUE(writeRegistryString(u"EditorEXE", u"tessaline-editor", RegistryRoot::CurrentUser,
                                    product));
}
