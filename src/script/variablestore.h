#pragma once

#include "script/textnumberindex.h"

#include "foundation/specificlocationw.h"
#include "foundation/strstorew.h"
#include "platform/exception.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

class ErrorStoreW;
class QvProgramStore;

// The script language's dynamically typed value: every variable, array element,
// temporary, function result and hook argument is one.
//
// Array elements are shared (std::shared_ptr) so that the interpreter can hold
// the element it is about to write while the rest of a statement runs: should
// that code drop the array, the held element outlives it and the write goes
// nowhere instead of into freed memory.
//
// Copying (operator=, clone), dump, toJson and trimAll refuse values nested more
// than kMaxNesting deep with ScriptNestingError; fromJson returns false instead.
class VariableStore
{
public:
    // Type codes. Codes above DATATYPE_100 own heap data in the payload.
    static constexpr uint8_t kUndefined = 0;
    static constexpr uint8_t kString = 1;
    static constexpr uint8_t kInteger = 2;
    static constexpr uint8_t kDouble = 3;
    static constexpr uint8_t kNodePointer = 4; // never owned
    static constexpr uint8_t DATATYPE_100 = 100;
    static constexpr uint8_t kArray = 101;
    static constexpr uint8_t kStringSetCase = 102;
    static constexpr uint8_t kStringSetNoCase = 103;
    static constexpr uint8_t kLocation = 104;
    static constexpr uint8_t kFunction = 105;

    // Arrays inside arrays deeper than this are refused by the recursive walkers.
    static constexpr int kMaxNesting = 1000;

    // Flags of toListText.
    static constexpr uint32_t kListNoQuotes = 1;
    static constexpr uint32_t kListSkipFirst = 2;
    static constexpr uint32_t kListAnd = 4;
    static constexpr uint32_t kListAppend = 8;
    static constexpr uint32_t kListOr = 0x10;

    struct ArrayData;
    class StringSet;
    // A function value's program, shared by every copy of the value.
    struct FunctionHolder
    {
        std::shared_ptr<const QvProgramStore> program; // null for an empty holder
    };

    VariableStore() = default;
    VariableStore(const VariableStore &source);
    VariableStore &operator=(const VariableStore &source);
    ~VariableStore();

    // A new heap value assigned from source; null for a null source.
    static std::shared_ptr<VariableStore> clone(const VariableStore *source);
    // Takes the source's content; a string's text object and every owned payload
    // are handed over and the source becomes undefined (numbers stay in the source).
    void moveFrom(VariableStore &source);
    // Frees an owned payload and stores the code; codes above 100 get an empty payload.
    void setType(uint8_t type);
    void destruct_DATATYPE_100();
    // Undefined, with its payload and its text buffer freed.
    void giveBack();
    // setType(kUndefined) for a value that owns no payload (type 100 or below).
    void setUndefinedPlain() { m_type = kUndefined; }
    // Makes the value a function value that owns a new empty program.
    QvProgramStore &newProgram();

    uint8_t getType() const { return m_type; }
    bool isUndefined() const { return m_type == kUndefined; }
    bool isString() const { return m_type == kString; }
    bool isInteger() const { return m_type == kInteger; }
    bool isDouble() const { return m_type == kDouble; }
    bool isArray() const { return m_type == kArray; }
    bool isStringSet() const { return m_type == kStringSetCase || m_type == kStringSetNoCase; }

    // Payload readers; each is valid only for its own type.
    int32_t getInt() const { return m_payload.integer; }
    double getDouble() const { return m_payload.real; }
    void *getNodePointer() const { return m_payload.node; }
    ArrayData &array() const { return *m_payload.array; }
    StringSet &stringSet() const { return *m_payload.set; }
    SpecificLocationW &location() const { return *m_payload.location; }
    FunctionHolder &function() const { return *m_payload.function; }
    // The text object, null until a string or a number's text form needs one.
    const StrStoreW *getTextObject() const { return hasText() ? &m_text : nullptr; }
    // The text object, created when null: a string's value, a number's scratch.
    StrStoreW &textObject();

    void setInt(int32_t value)
    {
        if (m_type > DATATYPE_100)
            destruct_DATATYPE_100();
        m_payload.integer = value;
        m_type = kInteger;
    }
    void setDouble(double value);
    void setNodePointer(void *node);
    void setString(std::u16string_view text);
    void setString(const StrStoreW &text) { setString(text.view()); }

    // The integer reading: an integer as it is, a double truncated toward zero
    // (saturated), a string by strtol rules in base 10, every other type 0.
    int32_t integerForm() const;
    // The double reading: a double as it is, an integer exactly, a string by
    // strtod rules, every other type 0.0.
    double doubleForm() const;

    // Adds delta to an integer; an undefined value, a string (its integer reading)
    // and an array (as 0) become integers first. Any other type throws "2012051701".
    // Returns the new value; the arithmetic wraps.
    int32_t addToInt(int32_t delta);
    // Whether addToInt takes the value.
    bool canStepAsInteger() const
    {
        return m_type == kInteger || m_type == kUndefined || m_type == kString || m_type == kArray;
    }
    // "a double", "an array"...: the type in words, for error messages.
    std::u16string_view typeDescription() const;

    // Conversions in place: the type becomes 2, 3 or 1.
    void toInt();
    void toDouble();
    void toString();
    // The text form without changing the type: a string's text, "%d" or "%lf" of a
    // number, empty for the other types. Valid until the value changes.
    const StrStoreW &getText();
    // "%d" or "%lf" of a number; null for every other type, strings included.
    const StrStoreW *getNumberText();
    // Makes the value an empty string and returns its text object.
    StrStoreW &resetString();

    // Same-typed comparison by this value's type (the caller checks the types):
    // arrays, sets and function values are never equal.
    bool equals(const VariableStore &other) const;
    // The emptiness tests of the methods: isEmpty is true for undefined, an empty
    // string, 0, 0.0 and an array with nothing set; isZero for a run of '0'
    // characters, 0 and 0.0.
    bool isEmpty() const;
    bool isZero() const;
    // For an array: the element at an integer position or of a string key; null
    // for a missing element, any other key, or a value that is not an array.
    // Creates nothing.
    std::shared_ptr<VariableStore> findElement(const VariableStore &key) const;
    // The element of a string key or a position >= 0, created undefined when
    // missing (the value becomes an array first); null for a negative position or
    // a key of another type. The key must not be part of this value.
    std::shared_ptr<VariableStore> getOrCreateElement(const VariableStore &key);

    // For a set: whether it holds the text under its own order.
    bool setContains(const char16_t *text) const;
    // For an array: the first position from start whose string or number text
    // equals text (same length; with or without case); -1 when none.
    int32_t findValueIndex(const char16_t *text, int32_t start, bool caseSensitive) const;
    int32_t findValueIndex(const StrStoreW &text, int32_t start, bool caseSensitive) const;

    // The division operator: this value becomes the quotient. A zero divisor
    // records "division by 0 (zero)" in errors (when given) and changes nothing;
    // so does the one quotient that does not fit 32 bits.
    void divide(const VariableStore &divisor, ErrorStoreW *errors);

    // For an array: trims every string element at both ends, nested arrays too.
    // Mode 1 the white-space class, mode 2 TAB, LF, FF, CR and SPACE only.
    void trimAll(int mode);
    // The value becomes an array of the pieces of text between the separators.
    void split(std::u16string_view text, std::u16string_view separator);

    // Text forms; each appends to out.
    void dump(StrStoreW &out) const;
    void toDebugText(StrStoreW &out) const;
    void toListText(StrStoreW &out, uint32_t flags) const;
    // out is emptied first unless append is set.
    void toJson(StrStoreW &out, bool append) const;
    // Reads one JSON value at text; *end goes after it. False for text that is not
    // JSON (the value keeps what was read); a value nested too deeply also records
    // the nesting error in errors when given.
    bool fromJson(const char16_t *text, const char16_t **end, ErrorStoreW *errors = nullptr);

private:
    void copyFrom(const VariableStore &source, int depth);
    // False, freeing nothing, for an unknown code above 100.
    bool freePayload() noexcept;
    void copyArray(const ArrayData &source, int depth);
    void dumpAt(StrStoreW &out, int depth) const;
    void toJsonAt(StrStoreW &out, int depth) const;
    void trimAllAt(int mode, int depth);
    void setNumberText();

    union Payload {
        int32_t integer;
        double real;
        void *node;                  // not owned
        ArrayData *array;            // owned
        StringSet *set;              // owned
        SpecificLocationW *location; // owned
        FunctionHolder *function;    // owned
    };

    bool hasText() const { return m_text.getAllocated() != 0; }

    // A string's value; for numbers a scratch buffer for their text form. Kept in
    // the value itself, without a buffer until one is needed: a stored string
    // costs one allocation for its text, not two.
    StrStoreW m_text{noBuffer()};
    // A string without a buffer (a transferred one): copies of it cost no allocation.
    static const StrStoreW &noBuffer();
    uint8_t m_type = kUndefined;
    Payload m_payload{};
};

// Array payload: positions and string keys share one numbering.
//
// invariant: every key's position is below nextIndex; keys are unique
// (case-sensitive) and keep their insertion order.
struct VariableStore::ArrayData
{
    struct Key
    {
        StrStoreW text;
        int32_t position; // the index in values of the key's element
    };

    // Positions beyond this are refused with EOutOfMemoryError.
    static constexpr int32_t kMaxPositions = 1 << 26;

    std::vector<std::shared_ptr<VariableStore>> values; // position i; null when empty
    std::unique_ptr<std::vector<Key>> keys;             // null until the first key is added
    int32_t nextIndex = 0; // one past the highest position set or appended

    // Adds a new key at nextIndex with an undefined element; returns its position.
    int32_t addKey(std::u16string_view key);
    // The key's position; false when there is no such key. length 0 measures text.
    bool findKey(const char16_t *text, uint32_t length, int32_t &position) const;
    bool findKey(const StrStoreW &key, int32_t &position) const;
    // The key's position, adding the key when it is missing. A null text throws.
    int32_t getKeyIndex(const char16_t *text, uint32_t length);
    int32_t getKeyIndex(const StrStoreW &key)
    {
        return getKeyIndex(key.getString(), key.getLength());
    }

    // The element at a position, or null when it is empty or past the list.
    VariableStore *elementAt(int32_t position) const;
    std::shared_ptr<VariableStore> holdElementAt(int32_t position) const;
    // The element at a position, created undefined when empty; nextIndex grows past it.
    const std::shared_ptr<VariableStore> &makeElementAt(int32_t position);
    // The element at nextIndex (created when empty); nextIndex then goes past it.
    VariableStore &append();

private:
    // Lookup by text once there are many keys: key numbers (one more than the
    // index in keys) by hash, and how many keys it covers so far.
    struct KeyIndex
    {
        TextNumberIndex numbers;
        size_t covered = 0;
    };
    mutable std::unique_ptr<KeyIndex> m_keyIndex; // null until first needed
};

// Ordered set of owned strings, by code units (102) or folded code units (103).
//
// A hash index beside the order answers membership without walking the tree.
class VariableStore::StringSet
{
public:
    explicit StringSet(bool noCase) : m_items(Order{noCase}), m_hash{noCase}, m_equal{noCase} {}

    bool isNoCase() const { return m_items.key_comp().noCase; }
    size_t size() const { return m_items.size(); }
    bool contains(const char16_t *text) const
    {
        const char16_t *wanted = text != nullptr ? text : u"";
        return m_index.find(hashOf(wanted), [&](uint32_t number) {
                   return m_equal(m_texts[number - 1], wanted);
               }) != 0;
    }
    // False when an equal string is already there (or the text is null).
    bool insert(const char16_t *text);
    void copyFrom(const StringSet &source);
    template <class Visit> void forEach(Visit visit) const
    {
        for (const auto &item : m_items)
            visit(*item);
    }

private:
    struct Order
    {
        using is_transparent = void;
        bool noCase = false;
        bool less(const char16_t *a, const char16_t *b) const;
        bool operator()(const std::unique_ptr<StrStoreW> &a,
                        const std::unique_ptr<StrStoreW> &b) const
        {
            return less(a->getString(), b->getString());
        }
        bool operator()(const std::unique_ptr<StrStoreW> &a, const char16_t *b) const
        {
            return less(a->getString(), b);
        }
        bool operator()(const char16_t *a, const std::unique_ptr<StrStoreW> &b) const
        {
            return less(a, b->getString());
        }
    };
    // Hash and equality agreeing with the order: by code units, or by folded ones.
    struct Hash
    {
        bool noCase = false;
        size_t operator()(const char16_t *text) const;
    };
    struct Equal
    {
        bool noCase = false;
        bool operator()(const char16_t *a, const char16_t *b) const;
    };
    uint32_t hashOf(const char16_t *text) const
    {
        const size_t hash = m_hash(text);
        return uint32_t(hash ^ (hash >> 32));
    }
    // Adds a member that is in m_items already to the index.
    void indexMember(const StrStoreW &member);

    std::set<std::unique_ptr<StrStoreW>, Order> m_items;
    Hash m_hash;
    Equal m_equal;
    // The members' own texts in the order they came, which never change while
    // they are members, and their numbers (index + 1) by hash.
    std::vector<const char16_t *> m_texts;
    TextNumberIndex m_index;
};

// An element of the variable table: a value with its name.
class VariableStoreWithName : public VariableStore,
                              public std::enable_shared_from_this<VariableStoreWithName>
{
public:
    explicit VariableStoreWithName(std::u16string_view name) : name(name) {}
    // Assigning a value keeps the name.
    using VariableStore::operator=;

    StrStoreW name;
    // The table's pins on the variable (SymbolValueStoreW::Pin), and whether it was
    // removed while pinned and lives on detached.
    uint32_t pins = 0;
    bool detached = false;
};

// Raised by the recursive value walkers for arrays nested too deeply; the
// interpreter records it as a script error.
class ScriptNestingError : public Exception
{
public:
    ScriptNestingError();
    std::u16string_view className() const override { return u"ScriptNestingError"; }
};
