#pragma once

#include "foundation/intstorew.h"
#include "foundation/pointerarraymanagert.h"
#include "foundation/strstorew.h"

#include <cstdint>
#include <string>
#include <vector>

class QvRegistryExW;
enum class RegistryRoot : uint32_t;

// One entry of a string list: a text and optional integers.
class StringArrayStoreObject
{
public:
    StringArrayStoreObject() = default;
    explicit StringArrayStoreObject(const StrStoreW &text);
    // The text at exact size and a copy of the integers.
    StringArrayStoreObject(const StringArrayStoreObject &source);
    StringArrayStoreObject &operator=(const StringArrayStoreObject &) = delete;
    ~StringArrayStoreObject() { delete m_integers; }

    StrStoreW &text() { return m_text; }
    const StrStoreW &text() const { return m_text; }
    operator const StrStoreW &() const { return m_text; }
    // Null when the entry has none.
    IntStoreW *getIntegers() const { return m_integers; }
    IntStoreW &integers();
    void deleteIntegers();

    // Same text (with case) and equal integers; absent and empty integers are equal.
    bool equals(const StringArrayStoreObject &other) const;

    // The stored form: the text, preceded by "::<n>,<i1>,...,<in>::" when the
    // entry has integers that are not all -1.
    void getRegistryText(StrStoreW &out) const;
    // Reads the stored form. A broken form keeps the text after the last "::",
    // no integers, and gives false.
    bool setFromRegistryText(const char16_t *stored);

private:
    StrStoreW m_text;
    IntStoreW *m_integers = nullptr; // owned; null when the entry has none
};

// The system's owning list of strings (recent items, option lists, pools of
// shared texts). Kept packed: entries occupy 0 .. getInArray() - 1.
class StringArrayStoreW : public PointerArrayManagerT<StringArrayStoreObject>
{
public:
    // Kinds of text given to addStringEx2.
    static constexpr int kPtrText = 1;  // const char16_t *, NUL-terminated
    static constexpr int kPtrStore = 2; // const StrStoreW *

    // Flags of addStringEx2.
    static constexpr int kAddAtFront = 0x01;  // the default; has no effect
    static constexpr int kRemoveEqual = 0x02; // remove the other entries equal to it
    static constexpr int kCaseSensitive = 0x04;
    static constexpr int kCompareToParen = 0x08; // compare only up to the text's "("
    static constexpr int kKeepStoredText = 0x10; // take the text of a removed equal entry
    static constexpr int kAppend = 0x20;
    static constexpr int kNoCut = 0x40; // leave the list above its maximum
    static constexpr int kRefuseDuplicate = 0x80;
    static constexpr int kEmptyIsSuccess = 0x100; // an empty text adds nothing but gives 1
    static constexpr int kAllowEmpty = 0x200;
    static constexpr int kTrimFirst = 0x400;

    // Flags of contains and containsStore.
    static constexpr int kContainsCaseSensitive = 1;
    static constexpr int kContainsInside = 2; // an entry occurring inside the text
    static constexpr int kContainsIndex = 4;  // the index or -1 rather than 1 or 0

    // Flags of joinAsSentence.
    static constexpr int kSentenceNoQuotes = 0x01;
    static constexpr int kSentenceSkipFirst = 0x02;
    static constexpr int kSentenceAnd = 0x04;
    static constexpr int kSentenceAppend = 0x08;
    static constexpr int kSentenceOr = 0x10;
    static constexpr int kSentenceQuoteOnlyBlanks = 0x20; // quotes only around texts with a blank

    // Flags of split.
    static constexpr int kSplitDropEmpty = 1;
    static constexpr int kSplitSkipRepeated = 2;
    static constexpr int kSplitTrim = 4;

    StringArrayStoreW() = default;

    int32_t getVersion() const { return m_version; }
    void setVersion(int32_t version) { m_version = version; }
    int32_t getFormatVersion() const { return m_formatVersion; }
    void setFormatVersion(int32_t formatVersion) { m_formatVersion = formatVersion; }
    // -1: unlimited.
    int32_t getMaximumCount() const { return m_maximumCount; }
    void setMaximumCount(int32_t maximumCount) { m_maximumCount = maximumCount; }
    // Null past the entries.
    const StringArrayStoreObject *entry(uint32_t index) const;
    StringArrayStoreObject *entry(uint32_t index);

    // Adds a copy of the text (see the flags). index, when given, receives the
    // new entry's index or -1. Returns 1, or 0 when nothing was added or the cut
    // to the maximum failed. Throws for an unknown ptrtype.
    int addStringEx2(const void *text, int ptrtype, int *index, int flags);
    // Appends every non-empty entry of the other list.
    void appendAll(const StringArrayStoreW &other);
    bool equals(const StringArrayStoreW &other) const;

    // The texts with the separator between them (none for separator 0).
    void join(StrStoreW &out, char16_t separator) const;
    // The entries as an English list ("a", "b", and "c"); see the flags.
    void joinAsSentence(StrStoreW &out, int flags) const;

    int countMatchesNoCase(const char16_t *text) const;
    int contains(const char16_t *text, int flags) const;
    int containsStore(const StrStoreW &text, int flags) const;
    // The first entry equal to the text, with case; null when none is.
    StringArrayStoreObject *findString(const char16_t *text) const;
    // The first entry that, taken as a wildcard pattern, matches the text
    // (without case; a pattern without "*" matches anywhere). index receives its index.
    bool findWildcardMatch(const StrStoreW &text, int *index) const;

    // Integer j of an entry; -1 when the entry, its integers or value j is missing.
    int getInt(uint32_t entry, uint32_t j) const;
    // Sets integer j of an existing entry, padding with -1.
    void setInt(uint32_t entry, uint32_t j, int value);

    // Appends the pieces between separators; a null text adds nothing.
    void split(const char16_t *text, char16_t separator, int flags);
    // Appends the runs between TAB, LF, FF, CR and SPACE.
    void splitAtWhitespace(const char16_t *text);
    void trimAll();
    // Deletes every later entry equal to an earlier one; returns how many.
    int removeDuplicates(bool caseSensitive);

    // Flag 1 of copyToStrings: clear the strings first.
    static constexpr int kClearFirst = 1;
    void copyToStrings(std::vector<std::u16string> &strings, int flags) const;
    void copyToArray(std::vector<std::u16string> &array) const;
    // Replaces the entries with the non-empty strings, at most the maximum count.
    void setFromArray(const std::vector<std::u16string> &array);

    // The stored form of an entry (see StringArrayStoreObject); false and empty
    // when the entry does not exist.
    bool getRegistryText(StrStoreW &out, uint32_t entry) const;

    // Registry load and save (stringarraystorew_registry.cpp).
    // Values "NumberOfStrings", "Version", "FormatVersion" and "String0" ... under
    // the key. count: -1 the maximum count (no entries when unlimited), -2 the
    // stored "NumberOfStrings" (load) or the entry count, also stored (save).
    // Loading reads missing values from the default user's key too.
    bool loadFromRegistry(QvRegistryExW *registry, RegistryRoot root, const char16_t *key,
                          int count, int flags);
    // Flag 2 of saveToRegistry: leave the key open for the caller to go on writing.
    static constexpr int kKeepKeyOpen = 2;
    bool saveToRegistry(QvRegistryExW *registry, RegistryRoot root, const char16_t *key,
                        int count, int flags);

private:
    int findEntry(const StrStoreW &text, int flags) const;

    int32_t m_version = 0;
    int32_t m_formatVersion = 1;
    int32_t m_maximumCount = -1;
};
