#pragma once

#include "foundation/strstorew.h"

#include <cstdint>

class fileinfoclass;

// One validator message of a document, read once from the result handle. Owned by the
// document's message list.
class msginfoclass
{
public:
    // flags (result integer 15013)
    static constexpr uint32_t kStyles = 0x1;
    static constexpr uint32_t kAccessibility = 0x2;
    // Group kinds (getGroupKind), ORed into a category's integer 3.
    static constexpr int32_t kGroupGrouped = 1;
    static constexpr int32_t kGroupAccessibility = 2;
    static constexpr int32_t kGroupStyles = 4;

    msginfoclass() = default;
    msginfoclass(const msginfoclass &) = delete;
    msginfoclass &operator=(const msginfoclass &) = delete;
    // Removes the message's bookmark from the owner's edit document.
    ~msginfoclass();

    // 4 styles, else 2 accessibility, else 1.
    int32_t getGroupKind() const;
    // "(Styles->Fonts) " + text and the like; out is emptied first unless appending.
    void getGroupLabel(StrStoreW &out, bool append) const;

    int32_t charPosition = -1;      // 15002: 1-based column of the message in its line
    int32_t length = -1;            // 15003: units of the marked range
    int32_t index = -1;             // 1-based number of the message in the result
    int32_t markNumber = -1;        // its bookmark "mark" + number; -1 none
    StrStoreW text;                 // 12001
    int32_t type = -1;              // 15000: 1 Error, 2 Warning, 3 Message, 4 Comment
    int32_t line = -1;              // 15001: 1-based; <= 0 none
    int32_t displayClass = -1;      // Error 0, Warning 1, Comment 2, Message 3; -1 other types
    int32_t inMainList = 0;         // 1 when listed in the main messages list
    StrStoreW typeName;             // the library's name of the type (table 27000)
    StrStoreW lineText;             // the line in decimal; empty when the line is not positive
    fileinfoclass *owner = nullptr; // not owned; the document
    uint32_t flags = 0;             // 15013
    int32_t messageId = -1;         // 15015
    StrStoreW category;             // 12004; "No Category" for a styles or accessibility message
    int32_t value15005 = -1;        // first program-flag number
    int32_t value15014 = -1;        // second program-flag number
    StrStoreW *extraText = nullptr; // owned; 12006 when the library returns one
    bool canDisable = true;         // 15017 non-zero
};
