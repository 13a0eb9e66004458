#pragma once

#include "app/opaqueowner.h"
#include "app/services/serviceregistration.h"

#include <cstdint>

class StrStoreW;
class VariableStore;

// What the link store uses of the script engine's typed value. The script engine
// implements it and registers itself (scriptServices()).
class ScriptServices
{
public:
    static constexpr uint8_t kTypeString = 1;
    static constexpr uint8_t kTypeArray = 101;

    virtual ~ScriptServices() = default;

    virtual uint8_t typeCode(const VariableStore &value) = 0;
    // The value's text; null when it has none.
    virtual const StrStoreW *text(const VariableStore &value) = 0;
    // Elements of an array value (kTypeArray); 0 for any other type.
    virtual int arrayCount(const VariableStore &value) = 0;
    virtual VariableStore *arrayElement(VariableStore &value, int index) = 0;
    // Case-sensitive key search in an array value; false when absent.
    virtual bool findKey(const VariableStore &value, int &index, const char16_t *key,
                         int keyLength) = 0;
    // Makes an undefined value in the slot unless it holds one; the slot then owns it.
    virtual void makeValue(OpaqueOwner<VariableStore> &slot) = 0;
    // The destination takes the source's text, payload and type; the source is left undefined.
    virtual void moveFrom(VariableStore &destination, VariableStore &source) = 0;
    // Frees the payload of a value whose type code is above 100.
    virtual void destructPayload(VariableStore &value) = 0;
    // The text of an integer or double value; null for any other type.
    virtual const StrStoreW *getNumberText(VariableStore &value) = 0;
};

inline ScriptServices *scriptServices()
{
    return ServiceRegistration<ScriptServices>::get();
}
