/*
 * Copies tokens deeply, so that a copy owns its own subToken, aux and integer arguments, and
 * creates aux data on first need.
 */
#include "script/qvtoken.h"

namespace QvToken {

// Prepared forms are left at their defaults because they hold raw pointers to tokens, which would
// still refer to the source's program.
QvTokenClass::AuxDataClass::AuxDataClass(const AuxDataClass &source)
    : intArgs(source.intArgs ? std::make_unique<IntStoreW>(*source.intArgs) : nullptr),
      doubleValue(source.doubleValue), variable(source.variable),
      functionProgram(source.functionProgram), functionEntry(source.functionEntry)
{
}

QvTokenClass::QvTokenClass(const QvTokenClass &source)
    : StrStoreW_NoPreAlloc(source), flags(source.flags), scanFlags(source.scanFlags),
      valueSet(source.valueSet), callFollows(source.callFollows), firstChar(source.firstChar),
      rawFirstChar(source.rawFirstChar),
      subToken(source.subToken ? std::make_unique<QvTokenClass>(*source.subToken) : nullptr),
      sourcePos(source.sourcePos), type(source.type), value(source.value),
      aux(source.aux ? std::make_unique<AuxDataClass>(*source.aux) : nullptr)
{
}

// Reached through makeAux when aux is null; a direct call would destroy existing data and
// references to it.
QvTokenClass::AuxDataClass &QvTokenClass::makeNewAux()
{
    aux = std::make_unique<AuxDataClass>();
    return *aux;
}

QvTokenClass *QvTokenClass::clone(const QvTokenClass *source)
{
    return source != nullptr ? new QvTokenClass(*source) : nullptr;
}

} // namespace QvToken
