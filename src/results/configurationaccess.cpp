/*
 * Gives menu commands one guarded route to the validator library's configuration. The helpers
 * fetch the handle afresh, and a negative handle becomes a plain failure value before the library
 * is called with it.
 */
#include "results/configurationaccess.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"

#include <QAction>

int32_t configurationHandle()
{
    return editorConfigHandle();
}

int32_t readConfigurationFlag(int32_t id, uint32_t bit)
{
    const int32_t handle = configurationHandle();
    if (handle < 0 || vyxFn.VyxGetFlag == nullptr)
        return -1;
    const int32_t value = vyxFn.VyxGetFlag(handle, id, bit);
    // Folds the library's answer into three values: 128 becomes 1, 0 stays 0 and -5 becomes -1.
    // showConfigurationFlag relies on this when it compares with 1.
    return value < 0 ? -1 : value != 0 ? 1 : 0;
}

bool writeConfigurationFlag(int32_t id, uint32_t bit, bool on)
{
    const int32_t handle = configurationHandle();
    return handle >= 0 && CheckedSetFlag(handle, id, bit, on) >= 0;
}

const char16_t *configurationString(int32_t id)
{
    const int32_t handle = configurationHandle();
    if (handle < 0 || vyxFn.VyxGetStringW == nullptr)
        return nullptr;
    return vyxFn.VyxGetStringW(handle, id);
}

int32_t runConfigurationOperation(QWidget *owner, int32_t operation)
{
    const int32_t handle = configurationHandle();
    if (handle < 0 || vyxFn.VyxHTMLConfiguration == nullptr)
        return -1;
    return vyxFn.VyxHTMLConfiguration(reinterpret_cast<intptr_t>(owner), handle, operation);
}

void showConfigurationFlag(QAction *item, int32_t id, uint32_t bit)
{
    if (item == nullptr)
        return;
    // An unreadable flag, -1, leaves the item both greyed and unchecked.
    const int32_t value = readConfigurationFlag(id, bit);
    item->setEnabled(value >= 0);
    item->setChecked(value == 1);
}
