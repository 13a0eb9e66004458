/*
 * Adapts the script engine's VariableStore to the ScriptServices interface, so that code below the
 * engine can read, create, move and clear script values without knowing their class. Readers test
 * the type first and answer null, 0 or false for a value of another type. The single adapter
 * object is stateless and is registered by useJobScriptServices.
 */
#include "batchjob/jobscriptservices.h"

#include "app/services/scriptservices.h"
#include "script/variablestore.h"

namespace {

// The link store sees the script values only through this interface: it sits below the
// script engine.
class JobScriptServices final : public ScriptServices
{
public:
    uint8_t typeCode(const VariableStore &value) override { return value.getType(); }
    const StrStoreW *text(const VariableStore &value) override
    {
        return value.isString() ? value.getTextObject() : nullptr;
    }
    int arrayCount(const VariableStore &value) override
    {
        return value.isArray() ? value.array().nextIndex : 0;
    }
    VariableStore *arrayElement(VariableStore &value, int index) override
    {
        return value.isArray() ? value.array().elementAt(index) : nullptr;
    }
    bool findKey(const VariableStore &value, int &index, const char16_t *key,
                 int keyLength) override
    {
        // The lookup writes to a local first; the caller's index changes only when the key is
        // found. A value that is no array and a null key both count as not found.
        int32_t position = -1;
        if (!value.isArray() || key == nullptr ||
            !value.array().findKey(key, static_cast<uint32_t>(keyLength), position))
            return false;
        index = position;
        return true;
    }
    void makeValue(OpaqueOwner<VariableStore> &slot) override { slot.make(); }
    void moveFrom(VariableStore &destination, VariableStore &source) override
    {
        destination.moveFrom(source);
    }
    void destructPayload(VariableStore &value) override
    {
        // Values with a type code of 100 or less are left as they are, type included.
        if (value.getType() > 100)
            value.setType(VariableStore::kUndefined);
    }
    const StrStoreW *getNumberText(VariableStore &value) override
    {
        // Strings get null here, even those that look like numbers; their text comes from text().
        return value.isInteger() || value.isDouble() ? value.getNumberText() : nullptr;
    }
};

} // namespace

void useJobScriptServices()
{
    // Static because the registry keeps a pointer to it beyond this call. An adapter registered
    // earlier stays in place, so repeated calls change nothing.
    static JobScriptServices services;
    if (ServiceRegistration<ScriptServices>::get() == nullptr)
        ServiceRegistration<ScriptServices>::set(&services);
}
