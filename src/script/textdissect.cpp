/*
 * Splits a list text at the mode's separator and stores each piece in the array under its name.
 * Elements already in the array stay unless a piece has the same key. Names and values are stored
 * as written, without any decoding.
 */
#include "script/textdissect.h"

#include "script/variablestore.h"

#include "platform/charclass.h"

namespace {

std::u16string_view trimmedPiece(std::u16string_view piece)
{
    while (!piece.empty() && isSpaceChar(piece.front()))
        piece.remove_prefix(1);
    while (!piece.empty() && isSpaceChar(piece.back()))
        piece.remove_suffix(1);
    return piece;
}

} // namespace

void dissectRP(VariableStore &array, int32_t mode, std::u16string_view text)
{
    char16_t separator = 0;
    switch (mode) {
    case 1:
        separator = u'&';
        break;
    case 4:
        separator = u',';
        break;
    case 5:
        separator = u';';
        break;
    default:
        // Leaves before the array is touched, so an unknown mode does not even change its type.
        return;
    }
    if (!array.isArray())
        array.setType(VariableStore::kArray);
    VariableStore::ArrayData &data = array.array();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::u16string_view::npos)
            end = text.size();
        std::u16string_view piece = text.substr(start, end - start);
        // Steps past the separator; after the last piece start becomes size + 1, which ends the
        // loop.
        start = end + 1;
        if (mode != 1)
            piece = trimmedPiece(piece);
        if (piece.empty())
            continue;
        // Starting at 1 keeps names from being empty: "=a=b" gives the name "=a" with the value
        // "b". Later signs stay in the value, so "a=b=c" gives "a" and "b=c".
        const size_t equals = piece.find(u'=', 1);
        const std::u16string_view name = piece.substr(0, equals);
        if (name.empty())
            continue;
        const std::u16string_view key = name;
        const StrStoreW keyText(key);
        VariableStore &element = *data.makeElementAt(data.getKeyIndex(keyText));
        if (equals == std::u16string_view::npos)
            element.setType(VariableStore::kUndefined);
        else
            element.setString(piece.substr(equals + 1));
    }
}
