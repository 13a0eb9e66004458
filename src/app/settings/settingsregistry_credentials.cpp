#include "app/settings/settingsregistry.h"

#include "app/settings/webpasswordstore.h"
#include "app/ui/taskmessagebox.h"
#include "foundation/qvregistryexw.h"

#include <string_view>

// Apart from the settings reader: deleting the stored web credentials reaches the secret
// store, and a run that only reads the settings never loads its library.

namespace {

constexpr std::u16string_view kUserNames =
    u"Software\\Brindlecote\\Tessaline v4\\Editor\\OpenFromWebUsernames";
constexpr std::u16string_view kPasswords =
    u"Software\\Brindlecote\\Tessaline v4\\Editor\\OpenFromWebPasswords";

} // namespace

bool DeleteStoredWebCredentials(QWidget *owner, int which, uint32_t flags)
{
    if (which != 1 && which != 2)
        return true;
    QvRegistryExW &registry = sharedRegistry();
    registry.reset(false);
    bool ok = true;
    if (which == 1)
        ok = registry.deleteKey(kUserNames);
    // Passwords live in the secret store; a hive key from an older version goes too.
    ok = registry.deleteKey(kPasswords) && ok;
    ok = WebPasswordStore::deletePasswords() && ok;
    ok = registry.close() && ok;
    if ((flags & 1) && which == 1) {
        if (ok)
            TaskMessageBox(owner,
                           u"The username and password registry keys have been deleted "
                           u"successfully.",
                           u"Tessaline: Success", 0x10040, u"Success!");
        else
            TaskMessageBox(owner,
                           u"An error occurred deleting the username and password registry "
                           u"keys.",
                           u"Tessaline: Error Occurred", 0x10010, u"Delete failed.");
    }
    return ok;
}
