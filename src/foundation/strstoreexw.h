#pragma once

#include "foundation/intstorew.h"
#include "foundation/pointerarraymanagert.h"
#include "foundation/specificlocationw.h"
#include "foundation/strstorew.h"

#include <cstdint>

// A string that remembers where its characters came from and can carry
// attached data: child strings, child located strings, an integer list, three
// integers for its owner and a read cursor.
//
// Producers (file and node-tree readers) store locations only where a line or a
// piece starts; getLocation derives the others. Replacing the text through this
// class drops the locations; the inherited StrStoreW setters do not, so a
// producer that reuses an object calls dropLocations first.
class StrStoreExW : public StrStoreW
{
public:
    // Kinds of getLocation.
    static constexpr int kPosition = 0;           // line and column
    static constexpr int kSpanToLastNonBlank = 1; // also the span to the line's last non-blank
    static constexpr int kSpanToLineEnd = 2;      // also the span to the line's end, break included
    static constexpr int kSpanToTextEnd = 3; // the span to the end of the text when it is one line
    static constexpr int kFirstNonBlank = 4; // kind 2 for the first non-blank from the index

    // Bits of the quote state of skipToCharOutsideQuotes.
    static constexpr int kInSingleQuotes = 1;
    static constexpr int kInDoubleQuotes = 2;

    StrStoreExW();
    StrStoreExW(const StrStoreExW &source);
    StrStoreExW(const StrStoreExW &source, flags_t flags);
    // The text alone, exactly, in a buffer cut from the arena when it fits one.
    StrStoreExW(std::u16string_view text, StringArena &arena) : StrStoreW(text, arena) {}
    StrStoreExW &operator=(const StrStoreExW &source);
    ~StrStoreExW();

    // Empties the text, drops the locations and zeroes the owner integers and
    // the cursor; with all, also empties the integer list and both child lists.
    void clear(bool all);

    // The location of character index (index == length allowed); see the kinds
    // above. Unknown parts stay -1. Throws for an index past the length.
    void getLocation(SpecificLocationW &out, uint32_t index, int kind);
    // Character 0's location lives apart from the list; the others in slot index.
    void setLocation(uint32_t index, const SpecificLocationW &location);
    // Null when none is stored.
    const SpecificLocationW *getStartLocation() const
    {
        return m_extras ? m_extras->startLocation : nullptr;
    }
    const PointerArrayManagerT<SpecificLocationW> *getLocations() const
    {
        return m_extras ? m_extras->locations : nullptr;
    }
    void dropLocations();

    // The next line from the read cursor without its break. breakKind receives 3
    // for CR LF, 1 for CR, 2 for LF and is left alone for a last line without a
    // break. Returns 1 with a line, 0 at the end.
    int getLine(StrStoreW &output, int &breakKind);
    // From the read cursor, the index of the next c outside single and double
    // quotes, the cursor then after it; -1 at the end. state carries open quotes
    // between calls.
    int skipToCharOutsideQuotes(char16_t c, int &state);

    // Null when there is no child string i.
    const StrStoreW *getChildString(uint32_t i) const;
    void setChildString(uint32_t i, const StrStoreW &text);
    // Null until first use.
    PointerArrayManagerT<StrStoreW> *getChildStrings() const
    {
        return m_extras ? m_extras->childStrings : nullptr;
    }
    PointerArrayManagerT<StrStoreExW> *getChildLocatedStrings() const
    {
        return m_extras ? m_extras->childLocatedStrings : nullptr;
    }
    PointerArrayManagerT<StrStoreW> &childStrings();
    PointerArrayManagerT<StrStoreExW> &childLocatedStrings();

    // Null until first use.
    IntStoreW *getIntegers() const { return m_extras ? m_extras->integers : nullptr; }
    IntStoreW &integers();

    // The integer-list text form "1,<count>,<v1>,...,<vn>,".
    // Returns the count, or -1 when the text is not such a list.
    int getIntList(IntStoreW &out) const;
    bool setIntList(const IntStoreW &values);

    static constexpr int kOwnerIntegers = 3;
    // i from 0 to 2; lists of keys and the script's function index use 0.
    int32_t getOwnerInteger(int i) const { return m_ownerIntegers[i]; }
    void setOwnerInteger(int i, int32_t value) { m_ownerIntegers[i] = value; }
    int32_t getReadCursor() const { return m_readCursor; }
    void setReadCursor(int32_t cursor) { m_readCursor = cursor; }

private:
    struct CopyText
    {
    };
    StrStoreExW(const StrStoreW &text, flags_t flags, CopyText);
    void copyExtras(const StrStoreExW &source);
    void copyLocations(const StrStoreExW &source);
    // Keeps the start location's record for reuse.
    void dropStartLocation();
    void locate(SpecificLocationW &out, uint32_t index, int kind);
    // False when no location is stored at or before index.
    bool locateNearest(SpecificLocationW &out, uint32_t index);
    void setSpan(SpecificLocationW &out, uint32_t index, int kind) const;
    void spanToTextEnd(SpecificLocationW &out, uint32_t index);
    // The stored location of slot i (slot 0: the start location), or null.
    const SpecificLocationW *storedAt(uint32_t slot) const;
    uint32_t slotCount() const
    {
        return m_extras && m_extras->locations ? m_extras->locations->getAllocated() : 0;
    }

    // The attached data, kept apart and made with the first piece of it: most
    // strings (the names and values of a large node tree) carry none.
    struct Extras
    {
        Extras() = default;
        Extras(const Extras &) = delete;
        Extras &operator=(const Extras &) = delete;
        ~Extras();

        PointerArrayManagerT<StrStoreW> *childStrings = nullptr;          // owned
        PointerArrayManagerT<StrStoreExW> *childLocatedStrings = nullptr; // owned
        // owned, sparse: slot i (i >= 1) holds the location of character i
        PointerArrayManagerT<SpecificLocationW> *locations = nullptr;
        IntStoreW *integers = nullptr;              // owned
        SpecificLocationW *startLocation = nullptr; // owned; character 0
        SpecificLocationW *spareLocation = nullptr; // owned; kept for reuse after a drop
    };
    Extras &extras();

    Extras *m_extras = nullptr; // owned; null until a piece of it is made
    int32_t m_ownerIntegers[kOwnerIntegers] = {0, 0, 0};
    int32_t m_readCursor = 0; // index of the next character to read
};
