/*
 * Keeps a string together with the source positions of some of its characters and optional
 * attached data, held in one record that is made when its first piece is stored. A position lookup
 * goes from getLocation through locate to locateNearest, which walks back to the closest stored
 * location and counts columns from there; setSpan and spanToTextEnd then add a length. Because
 * locateNearest may store what it found, a lookup can change the object. Copies are deep. getLine
 * and skipToCharOutsideQuotes share the read cursor, so a call continues where the last one
 * stopped.
 */
#include "foundation/strstoreexw.h"

#include "foundation/numberedrethrow.h"
#include "platform/charclass.h"

#include <algorithm>

namespace {

StrStoreW *cloneExact(const StrStoreW *source)
{
    return new StrStoreW(*source, StrStoreW::kExactSize);
}

// Copying a located string copies its own child lists too, so a whole tree is duplicated by
// recursion.
StrStoreExW *cloneLocatedExact(const StrStoreExW *source)
{
    return new StrStoreExW(*source, StrStoreW::kExactSize);
}

} // namespace

StrStoreExW::StrStoreExW() = default;

// Delegating to a constructor that copies the text alone makes the object
// complete before the extras are copied, so a failure there runs the destructor.
StrStoreExW::StrStoreExW(const StrStoreW &text, flags_t flags, CopyText) : StrStoreW(text, flags)
{
}

StrStoreExW::StrStoreExW(const StrStoreExW &source) : StrStoreExW(source, kNoFlags, CopyText{})
{
    copyExtras(source);
}

StrStoreExW::StrStoreExW(const StrStoreExW &source, flags_t flags)
    : StrStoreExW(source, flags, CopyText{})
{
    copyExtras(source);
}

StrStoreExW::Extras::~Extras()
{
    delete startLocation;
    delete spareLocation;
    delete locations;
    delete childLocatedStrings;
    delete childStrings;
    delete integers;
}

// Readers test m_extras for null instead of calling this, so that asking for a piece does not make
// the record.
StrStoreExW::Extras &StrStoreExW::extras()
{
    if (m_extras == nullptr)
        m_extras = new Extras();
    return *m_extras;
}

// Meant for an object just constructed: the new integer list and start location are put in without
// deleting earlier ones. The owner integers and the cursor lie outside the record, so they are
// copied even when the source has none.
void StrStoreExW::copyExtras(const StrStoreExW &source)
{
    for (int i = 0; i < kOwnerIntegers; ++i)
        m_ownerIntegers[i] = source.m_ownerIntegers[i];
    m_readCursor = source.m_readCursor;
    const Extras *from = source.m_extras;
    if (from == nullptr)
        return;
    // The record is made before the pieces, so a failure to make it leaks none.
    if (from->integers) {
        Extras &own = extras();
        own.integers = new IntStoreW(*from->integers);
    }
    if (from->startLocation) {
        Extras &own = extras();
        own.startLocation = new SpecificLocationW(*from->startLocation);
    }
    if (from->childLocatedStrings)
        childLocatedStrings().copyFrom(*from->childLocatedStrings, cloneLocatedExact);
    if (from->childStrings)
        childStrings().copyFrom(*from->childStrings, cloneExact);
    copyLocations(source);
}

void StrStoreExW::copyLocations(const StrStoreExW &source)
{
    if (m_extras) {
        delete m_extras->locations;
        m_extras->locations = nullptr;
    }
    const PointerArrayManagerT<SpecificLocationW> *from = source.getLocations();
    if (from == nullptr)
        return;
    Extras &own = extras();
    own.locations = new PointerArrayManagerT<SpecificLocationW>();
    // Index == length is a valid location, hence the + 1: for "abc" the bound is 4, for slots 0 to
    // 3.
    own.locations->copyFrom(*from, SpecificLocationW::clone, source.getLength() + 1);
}

StrStoreExW &StrStoreExW::operator=(const StrStoreExW &source)
{
    // Without this test the child lists would be deleted below before they are copied from.
    if (this == &source)
        return *this;
    assignFrom(source);
    if (source.getIntegers()) {
        integers().assign(*source.getIntegers());
    } else if (m_extras) {
        delete m_extras->integers;
        m_extras->integers = nullptr;
    }
    if (m_extras) {
        delete m_extras->childLocatedStrings;
        m_extras->childLocatedStrings = nullptr;
        delete m_extras->childStrings;
        m_extras->childStrings = nullptr;
    }
    if (source.getChildLocatedStrings())
        childLocatedStrings().copyFrom(*source.getChildLocatedStrings(), cloneLocatedExact);
    if (source.getChildStrings())
        childStrings().copyFrom(*source.getChildStrings(), cloneExact);
    for (int i = 0; i < kOwnerIntegers; ++i)
        m_ownerIntegers[i] = source.m_ownerIntegers[i];
    m_readCursor = source.m_readCursor;

    copyLocations(source);
    if (source.getStartLocation())
        setLocation(0, *source.getStartLocation());
    else
        dropStartLocation();
    return *this;
}

StrStoreExW::~StrStoreExW()
{
    delete m_extras;
}

// The record moves to the spare place and the next setLocation(0, ...) takes it back, so clearing
// and refilling one string does not allocate it again.
void StrStoreExW::dropStartLocation()
{
    if (m_extras == nullptr || m_extras->startLocation == nullptr)
        return;
    delete m_extras->spareLocation;
    m_extras->spareLocation = m_extras->startLocation;
    m_extras->startLocation = nullptr;
}

void StrStoreExW::dropLocations()
{
    if (m_extras == nullptr)
        return;
    dropStartLocation();
    delete m_extras->locations;
    m_extras->locations = nullptr;
}

// With all, the attached lists are emptied but stay allocated, so getIntegers, for one, still
// returns the object it returned before.
void StrStoreExW::clear(bool all)
{
    setString(u"");
    dropLocations();
    for (int i = 0; i < kOwnerIntegers; ++i)
        m_ownerIntegers[i] = 0;
    m_readCursor = 0;
    if (!all || m_extras == nullptr)
        return;
    if (m_extras->integers)
        m_extras->integers->setCount(0);
    if (m_extras->childStrings)
        m_extras->childStrings->deleteAll();
    if (m_extras->childLocatedStrings)
        m_extras->childLocatedStrings->deleteAll();
}

PointerArrayManagerT<StrStoreW> &StrStoreExW::childStrings()
{
    Extras &own = extras();
    if (own.childStrings == nullptr)
        own.childStrings = new PointerArrayManagerT<StrStoreW>();
    return *own.childStrings;
}

PointerArrayManagerT<StrStoreExW> &StrStoreExW::childLocatedStrings()
{
    Extras &own = extras();
    if (own.childLocatedStrings == nullptr)
        own.childLocatedStrings = new PointerArrayManagerT<StrStoreExW>();
    return *own.childLocatedStrings;
}

IntStoreW &StrStoreExW::integers()
{
    Extras &own = extras();
    if (own.integers == nullptr)
        own.integers = new IntStoreW();
    return *own.integers;
}

const StrStoreW *StrStoreExW::getChildString(uint32_t i) const
{
    return getChildStrings() ? getChildStrings()->getAt(i) : nullptr;
}

void StrStoreExW::setChildString(uint32_t i, const StrStoreW &text)
{
    // The copy belongs to this method until setAt has returned. childStrings() is called inside
    // the try because making the list can fail as well.
    auto *copy = new StrStoreW(text, kExactSize);
    try {
        childStrings().setAt(copy, i, true);
    } catch (...) {
        delete copy;
        throw;
    }
}

void StrStoreExW::setLocation(uint32_t index, const SpecificLocationW &location)
{
    Extras &own = extras();
    if (index == 0) {
        if (own.startLocation == nullptr) {
            own.startLocation = own.spareLocation ? own.spareLocation : new SpecificLocationW();
            own.spareLocation = nullptr;
        }
        *own.startLocation = location;
        return;
    }
    if (own.locations == nullptr)
        own.locations = new PointerArrayManagerT<SpecificLocationW>();
    auto *copy = new SpecificLocationW(location);
    try {
        own.locations->setAt(copy, index, true);
    } catch (...) {
        delete copy;
        throw;
    }
}

const SpecificLocationW *StrStoreExW::storedAt(uint32_t slot) const
{
    if (slot == 0)
        return getStartLocation();
    return getLocations() ? getLocations()->getAt(slot) : nullptr;
}

void StrStoreExW::getLocation(SpecificLocationW &out, uint32_t index, int kind)
{
    out = SpecificLocationW();
    // A string without locations leaves here with an unknown location, before the range check, so
    // an index past the length throws only when something is stored.
    if (getStartLocation() == nullptr && getLocations() == nullptr)
        return;
    withCatchSite(u"20110411116", [&] {
        if (index > getLength()) {
            StrStoreW message(u"9806043: StrStoreExW::getLocation(): (index<0) || "
                              u"(index>=getLength()), string is ");
            message.append(*this);
            message.append(u", index is ");
            message.appendUnsigned(index);
            throw Exception(message.view());
        }
        locate(out, index, kind);
    });
}

void StrStoreExW::locate(SpecificLocationW &out, uint32_t index, int kind)
{
    out = SpecificLocationW();
    if (kind == kFirstNonBlank) {
        // For two blanks followed by "ab", index 0 moves on to 2 and that character is located.
        // When nothing but blanks follows, the index itself is located.
        uint32_t i = index;
        while (i < getLength() && isSpaceChar((*this)[i]))
            ++i;
        locate(out, i < getLength() ? i : index, kSpanToLineEnd);
        return;
    }
    if (kind == kSpanToTextEnd) {
        spanToTextEnd(out, index);
        return;
    }
    if (locateNearest(out, index) && (kind == kSpanToLastNonBlank || kind == kSpanToLineEnd))
        setSpan(out, index, kind);
}

bool StrStoreExW::locateNearest(SpecificLocationW &out, uint32_t index)
{
    // Without a list, slot 0 is still looked at, since the start location is stored apart. An
    // index past the last slot begins the walk at the last one.
    const uint32_t slots = slotCount() > 0 ? slotCount() : 1;
    uint32_t slot = index < slots - 1 ? index : slots - 1;
    const SpecificLocationW *found = storedAt(slot);
    while (found == nullptr && slot > 0)
        found = storedAt(--slot);
    if (found == nullptr)
        return false;
    out = *found;
    if (out.column <= 0)
        return true;
    const uint32_t distance = index - slot;
    // The sum is done in 64 bits, so a column past INT32_MAX becomes -1 instead of wrapping.
    const int64_t column = int64_t(out.column) + distance;
    out.column = column < 1 || column > INT32_MAX ? -1 : static_cast<int32_t>(column);
    // Cache a far-away result so later lookups nearby walk back only a little.
    if (distance > 255)
        setLocation(index, out);
    return true;
}

// Expects out to hold the location of index, then looks for e, the last character of that line, by
// finding the next stored location on another line. For "ab\ncd" with locations at 0 and 3, index
// 0 meets slot 3, steps back to 2 and gets a span of 3, the break included.
void StrStoreExW::setSpan(SpecificLocationW &out, uint32_t index, int kind) const
{
    const uint32_t length = getLength();
    if (length == 0)
        return;
    if (length == 1) {
        out.span = 1;
        return;
    }
    int64_t f = 1;
    if (getLocations() && getLocations()->lastUsedCount() > 1)
        f = getLocations()->lastUsedCount();
    if (f > length) {
        f = length;
        while (f > 0 && storedAt(static_cast<uint32_t>(f)) == nullptr)
            --f;
    }
    int64_t e = index + 1;
    // No slot past index is left to search, so the line runs to the end of the text: in "ab\ncd"
    // index 3 gets e = 4 and a span of 2.
    if (f - 1 < int64_t(index) + 1)
        e = length - 1;
    while (e < f) {
        const SpecificLocationW *at = storedAt(static_cast<uint32_t>(e));
        // A location on the same line, such as one cached by locateNearest, does not end the span.
        if (at && at->line != out.line) {
            --e;
            break;
        }
        ++e;
    }
    if (kind == kSpanToLastNonBlank) {
        while (e > index && e < length && isSpaceChar((*this)[static_cast<uint32_t>(e)]))
            --e;
    }
    // In "ab\ncd" index 5, the end of the text, gives e = 4 and a span of 0, reported as -1.
    const int64_t span = e - index + 1;
    out.span = span < 1 ? -1 : static_cast<int32_t>(span);
}

// Measures by columns: when the last character is on the same line, columns 5 to 14 give a span of
// 10. Text over several lines falls back to the span to the line's end. When nothing at or before
// index has a line, the search goes on from the next stored location, and out then describes that
// character instead.
void StrStoreExW::spanToTextEnd(SpecificLocationW &out, uint32_t index)
{
    const uint32_t length = getLength();
    const uint32_t last = length > 0 ? length - 1 : 0;
    uint32_t current = index;
    for (;;) {
        SpecificLocationW position;
        locateNearest(position, current);
        if (position.line > 0) {
            SpecificLocationW end;
            locateNearest(end, last);
            if (end.line != position.line) {
                locate(out, current, kSpanToLineEnd);
                return;
            }
            out = position;
            const int64_t span = int64_t(end.column) - position.column + 1;
            out.span = span < 1 || span > INT32_MAX ? -1 : static_cast<int32_t>(span);
            return;
        }
        // Move on to the next stored location; searching after the current one
        // keeps a stored location without a line from being met again.
        const uint32_t limit = std::min<uint32_t>(slotCount(), length + 1);
        uint32_t next = current + 1;
        while (next < limit && storedAt(next) == nullptr)
            ++next;
        // With no further location, or one without a line, the result is what kSpanToLineEnd can
        // say about index itself.
        if (next >= limit || storedAt(next)->line < 0) {
            locate(out, index, kSpanToLineEnd);
            return;
        }
        current = next;
    }
}

// The output must be another string, as it is emptied before this text is read. A break belongs to
// the line before it, so "a\n" gives "a" and then 0, while "a\n\nb" gives "a", an empty line and
// "b".
int StrStoreExW::getLine(StrStoreW &output, int &breakKind)
{
    return withCatchSite(u"20110411118", [&]() -> int {
        output.setString(u"");
        const uint32_t length = getLength();
        if (length == 0 || m_readCursor < 0 || uint32_t(m_readCursor) >= length)
            return 0;
        const char16_t *text = getString();
        const uint32_t start = static_cast<uint32_t>(m_readCursor);
        uint32_t end = start;
        while (end < length && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        // CR LF is tested before a lone CR, so the pair counts as one break: in "ab\r\ncd" the
        // cursor goes from 0 to 4.
        if (end == length) {
            m_readCursor = static_cast<int32_t>(length);
        } else if (text[end] == u'\r' && end + 1 < length && text[end + 1] == u'\n') {
            breakKind = 3;
            m_readCursor = static_cast<int32_t>(end + 2);
        } else {
            breakKind = text[end] == u'\r' ? 1 : 2;
            m_readCursor = static_cast<int32_t>(end + 1);
        }
        output.setStringAndStringLength(text + start, static_cast<int>(end - start));
        return 1;
    });
}

// For c = ';' the text a='x;y';b gives 7 and leaves the cursor at 8, since the semicolon at 4 is
// quoted. Inside one kind of quote the other kind is plain text. A doubled quote closes the run
// and at once opens it again. A quote passed as c is treated as a quote and not returned.
int StrStoreExW::skipToCharOutsideQuotes(char16_t c, int &state)
{
    const uint32_t length = getLength();
    const char16_t *text = getString();
    uint32_t cursor = m_readCursor < 0 ? 0 : static_cast<uint32_t>(m_readCursor);
    for (;;) {
        if (state & (kInSingleQuotes | kInDoubleQuotes)) {
            const char16_t quote = (state & kInSingleQuotes) ? u'\'' : u'"';
            while (cursor < length && text[cursor] != quote)
                ++cursor;
            // The quote bit stays set, so a caller can go on with the next piece of text in the
            // same state.
            if (cursor >= length) {
                m_readCursor = static_cast<int32_t>(length);
                return -1;
            }
            ++cursor;
            state &= ~(kInSingleQuotes | kInDoubleQuotes);
        }
        while (cursor < length && text[cursor] != u'\'' && text[cursor] != u'"' &&
               text[cursor] != c)
            ++cursor;
        if (cursor >= length) {
            m_readCursor = static_cast<int32_t>(length);
            return -1;
        }
        const char16_t found = text[cursor++];
        m_readCursor = static_cast<int32_t>(cursor);
        if (found == u'\'')
            state |= kInSingleQuotes;
        else if (found == u'"')
            state |= kInDoubleQuotes;
        else
            return static_cast<int>(cursor - 1);
    }
}

// The text 1,2,10,20, gives 2 with the values 10 and 20, while 1,2,10, gives -1 because the second
// value is absent. A failure leaves out empty.
int StrStoreExW::getIntList(IntStoreW &out) const
{
    out.setCount(0);
    const char16_t *p = getString();
    auto readField = [&](int32_t &value) {
        const char16_t *after = p;
        value = parseInt(p, &after);
        if (after == p || *after != u',')
            return false;
        p = after + 1;
        return true;
    };
    int32_t format = 0;
    int32_t count = 0;
    if (!readField(format) || format != 1 || !readField(count) || count < 0)
        return -1;
    // Nothing is reserved from count, so a huge one with few values behind it just fails at the
    // first absent field.
    for (int32_t n = 0; n < count; ++n) {
        int32_t value = 0;
        if (!readField(value)) {
            out.setCount(0);
            return -1;
        }
        out.append(value);
    }
    // The list must fill the whole text; characters after the last comma make it invalid.
    if (p != getString() + getLength()) {
        out.setCount(0);
        return -1;
    }
    return count;
}

// The values must not be this object's own integer list, which clear(true) empties before it is
// read. An empty list becomes 1,0, with the closing comma that getIntList requires.
bool StrStoreExW::setIntList(const IntStoreW &values)
{
    clear(true);
    append(u"1,");
    appendUnsigned(values.getCount());
    appendChar(u',');
    for (uint32_t i = 0; i < values.getCount(); ++i) {
        appendInt(values[i]);
        appendChar(u',');
    }
    return true;
}
