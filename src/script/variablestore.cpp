/*
 * Implements a script value as a type tag, a payload union and a separate text buffer. Types above
 * DATATYPE_100 own a heap object through the payload, so a change of type frees that object before
 * the tag and payload are replaced. The text buffer is outside this scheme: it holds a string's
 * text, but also the printed form of a number, and it survives a change of type. Arrays hold their
 * elements by position, with named keys mapped onto positions, and recursive walks over them stop
 * at kMaxNesting. Sets keep ordered members plus a hash index that points into those members'
 * texts.
 */
#include "script/variablestore.h"

#include "script/qvprogramstore.h"
#include "script/scriptguards.h"

#include "foundation/errorstorew.h"
#include "foundation/numberedrethrow.h"
#include "platform/charclass.h"
#include "platform/formatter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

namespace {

// Arrays freed while another array is being freed on this thread wait here, so
// freeing a deeply nested array takes a loop instead of one stack frame per level.
thread_local std::vector<std::unique_ptr<VariableStore::ArrayData>> *t_pendingArrays = nullptr;

// Takes ownership of the array. The outermost call on a thread runs the loop; calls made while it
// runs come from the destructors of freed elements and only queue their array.
void releaseArray(VariableStore::ArrayData *array) noexcept
{
    std::unique_ptr<VariableStore::ArrayData> owned(array);
    if (t_pendingArrays != nullptr) {
        t_pendingArrays->push_back(std::move(owned));
        return;
    }
    std::vector<std::unique_ptr<VariableStore::ArrayData>> pending;
    pending.push_back(std::move(owned));
    // Points at a local, so it must be cleared again before this function returns; until then
    // nested calls find the queue through it.
    t_pendingArrays = &pending;
    while (!pending.empty()) {
        // Moved out and popped before it is freed, because freeing it can push onto the same
        // vector and move its storage.
        std::unique_ptr<VariableStore::ArrayData> next = std::move(pending.back());
        pending.pop_back();
        next.reset(); // nested arrays it frees join `pending`
    }
    t_pendingArrays = nullptr;
}

// Cut to 32 bits, so different keys can share a hash; a match has to be confirmed by comparing the
// texts.
uint32_t keyHash(std::u16string_view text)
{
    return uint32_t(std::hash<std::u16string_view>{}(text));
}

// Ordinal comparison of two terminated texts, as wcscmp.
int compareUnits(const char16_t *a, const char16_t *b)
{
    // Stops at the first difference or at a shared terminator. The terminator of a shorter text
    // counts as a difference, so "ab" sorts before "abc".
    for (; *a == *b; ++a, ++b) {
        if (*a == 0)
            return 0;
    }
    return *a < *b ? -1 : 1;
}

// Equal lengths are required first, which lets the case-blind comparison read the same number of
// units from both texts.
bool textsEqual(std::u16string_view a, std::u16string_view b, bool caseSensitive)
{
    if (a.size() != b.size())
        return false;
    if (caseSensitive)
        return a == b;
    return compareNoCaseN(a.data(), b.data(), a.size()) == 0;
}

// Drops the fraction and clamps to the int32_t range, since casting a double outside that range is
// undefined. 2.9 gives 2, -2.9 gives -2, 3e9 gives INT32_MAX and NaN gives 0.
int32_t truncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

} // namespace

ScriptNestingError::ScriptNestingError()
    : Exception(formatText(u"%d: %s", {ScriptGuards::kValueNestingCode,
                                       std::u16string_view(ScriptGuards::kValueNestingText)}))
{
}

// A string in the moved-from state, built once and copied wherever a value should hold no text
// buffer.
const StrStoreW &VariableStore::noBuffer()
{
    static const StrStoreW transferred = [] {
        StrStoreW given(0, size_t(1));
        StrStoreW taker(std::move(given));
        return StrStoreW(given); // the copy of a transferred string is transferred too
    }();
    return transferred;
}

VariableStore::VariableStore(const VariableStore &source)
{
    copyFrom(source, 0);
}

VariableStore &VariableStore::operator=(const VariableStore &source)
{
    copyFrom(source, 0);
    return *this;
}

// Uses the variant that cannot throw, as an exception leaving a destructor would end the program.
VariableStore::~VariableStore()
{
    freePayload();
}

std::shared_ptr<VariableStore> VariableStore::clone(const VariableStore *source)
{
    if (source == nullptr)
        return nullptr;
    auto copy = std::make_shared<VariableStore>();
    copy->copyFrom(*source, 0);
    return copy;
}

// Makes a deep copy of arrays and sets, while a function copy shares the program. The depth is the
// number of arrays already entered above this value; outside callers start at 0.
void VariableStore::copyFrom(const VariableStore &source, int depth)
{
    if (this == &source)
        return;
    switch (source.m_type) {
    case kUndefined:
        setType(kUndefined);
        break;
    case kString: {
        const std::u16string_view text = source.m_text.view();
        if (m_type != kString)
            setType(kString);
        // A value without a buffer gets one of the text's size (one allocation).
        m_text.setStringAndStringLength(text.data(), static_cast<int>(text.size()));
        break;
    }
    case kInteger:
    case kDouble:
    case kNodePointer:
        if (m_type > DATATYPE_100)
            destruct_DATATYPE_100();
        m_payload = source.m_payload;
        m_type = source.m_type;
        break;
    case kArray:
        // The copy is built before the old content goes, so copying an array into
        // one of its own elements copies the array as it was.
        copyArray(*source.m_payload.array, depth);
        break;
    case kStringSetCase:
    case kStringSetNoCase: {
        // Copying a set takes its members (a copy that dropped them lost data).
        auto copy = std::make_unique<StringSet>(source.m_type == kStringSetNoCase);
        // Filled before this value's old content is dropped, so a failed allocation leaves the
        // value as it was.
        copy->copyFrom(*source.m_payload.set);
        setType(kUndefined);
        m_payload.set = copy.release();
        m_type = source.m_type;
        break;
    }
    case kLocation: {
        // Taken as a local copy first, because setType may free an array that holds the source.
        const SpecificLocationW location = *source.m_payload.location;
        if (m_type != kLocation)
            setType(kLocation);
        *m_payload.location = location;
        break;
    }
    case kFunction: {
        // Holds a reference of its own before setType runs, so the program stays alive even if the
        // source goes away with this value's old content.
        std::shared_ptr<const QvProgramStore> program = source.m_payload.function->program;
        if (m_type != kFunction)
            setType(kFunction);
        m_payload.function->program = std::move(program);
        break;
    }
    default:
        throw Exception(formatText(u"VariableStore::operator=(): not updated for new type %d?",
                                   {int(source.m_type)}));
    }
}

// Gives each element a new object, so later changes to the copy do not reach the source. Empty
// slots stay empty and keep their positions.
void VariableStore::copyArray(const ArrayData &source, int depth)
{
    // The outermost array has depth 0, so kMaxNesting levels can be copied and one more throws.
    if (depth >= kMaxNesting)
        throw ScriptNestingError();
    auto copy = std::make_unique<ArrayData>();
    copy->values.resize(source.values.size());
    for (size_t i = 0; i < source.values.size(); ++i) {
        if (source.values[i] == nullptr)
            continue;
        copy->values[i] = std::make_shared<VariableStore>();
        copy->values[i]->copyFrom(*source.values[i], depth + 1);
    }
    // Together with the keys this restores the numbering. The key index is not copied; findKey
    // builds it again when it is needed.
    copy->nextIndex = source.nextIndex;
    if (source.keys != nullptr)
        copy->keys = std::make_unique<std::vector<ArrayData::Key>>(*source.keys);
    // Nothing after this line can throw, so the value is either fully replaced or, on an earlier
    // failure, unchanged.
    setType(kUndefined);
    m_payload.array = copy.release();
    m_type = kArray;
}

// Takes over the source's content without copying it. A source that held text or a heap object
// ends up undefined; one holding a plain number or node pointer keeps its value.
void VariableStore::moveFrom(VariableStore &source)
{
    if (this == &source)
        return;
    const uint8_t type = source.m_type;
    const Payload payload = source.m_payload;
    // Carries the text across the freeing of the old payload, which may destroy the source itself.
    StrStoreW text(noBuffer());
    switch (type) {
    case kUndefined:
    case kInteger:
    case kDouble:
    case kNodePointer:
        break;
    case kString:
        text = std::move(source.m_text);
        source.m_type = kUndefined;
        break;
    case kArray:
    case kStringSetCase:
    case kStringSetNoCase:
    case kLocation:
    case kFunction:
        source.m_type = kUndefined; // the payload now belongs to this value
        break;
    default:
        throw Exception(u"VariableStore::moveFrom(): not updated for new type?");
    }
    // Freed only now: the source may live inside this value's old payload.
    if (m_type > DATATYPE_100)
        destruct_DATATYPE_100();
    // Other types leave this value's old text buffer in place for later use.
    if (type == kString)
        m_text = std::move(text);
    m_payload = payload;
    m_type = type;
}

// Drops the text buffer as well as the payload, which setType alone would not do.
void VariableStore::giveBack()
{
    setType(kUndefined);
    m_text = StrStoreW(noBuffer());
}

// Starts the new type with an empty payload, even when the type does not change. For plain types
// only the tag is set, so the caller must store the number or text itself.
void VariableStore::setType(uint8_t type)
{
    if (m_type > DATATYPE_100)
        destruct_DATATYPE_100();
    // Must come before the allocations below: if one throws, the destructor then sees an undefined
    // value and not an owning type without a valid object.
    m_type = kUndefined;
    switch (type) {
    case kArray:
        m_payload.array = new ArrayData();
        break;
    case kStringSetCase:
        m_payload.set = new StringSet(false);
        break;
    case kStringSetNoCase:
        m_payload.set = new StringSet(true);
        break;
    case kLocation:
        m_payload.location = new SpecificLocationW();
        break;
    case kFunction:
        m_payload.function = new FunctionHolder();
        break;
    default:
        break;
    }
    m_type = type;
}

// Frees an owned object and marks the value undefined. Returns false only for a type above
// DATATYPE_100 that has no case here, so a new owning type needs one.
bool VariableStore::freePayload() noexcept
{
    switch (m_type) {
    case kArray:
        releaseArray(m_payload.array);
        break;
    case kStringSetCase:
    case kStringSetNoCase:
        delete m_payload.set;
        break;
    case kLocation:
        delete m_payload.location;
        break;
    case kFunction:
        delete m_payload.function;
        break;
    default:
        return m_type <= DATATYPE_100;
    }
    // Reached only after something was freed; without it a second call would free the same object
    // again.
    m_type = kUndefined;
    return true;
}

void VariableStore::destruct_DATATYPE_100()
{
    if (!freePayload())
        throw Exception(u"VariableStore::destruct_DATATYPE_100(): not updated for new type?");
}

// The holder exposes the program as const, so the returned reference is how the caller fills it.
// It stays valid while some value still holds the program.
QvProgramStore &VariableStore::newProgram()
{
    auto program = std::make_shared<QvProgramStore>();
    setType(kFunction);
    m_payload.function->program = program;
    return *program;
}

void VariableStore::setDouble(double value)
{
    if (m_type > DATATYPE_100)
        destruct_DATATYPE_100();
    m_payload.real = value;
    m_type = kDouble;
}

void VariableStore::setNodePointer(void *node)
{
    if (m_type > DATATYPE_100)
        destruct_DATATYPE_100();
    m_payload.node = node;
    m_type = kNodePointer;
}

// The text must not lie inside an array or set owned by this value, as those are freed before it
// is copied.
void VariableStore::setString(std::u16string_view text)
{
    if (m_type > DATATYPE_100)
        destruct_DATATYPE_100();
    m_type = kString;
    // A value without a buffer gets one of the text's size at once.
    m_text.setStringAndStringLength(text.data(), static_cast<int>(text.size()));
}

// Makes sure a buffer exists, whatever the type, and leaves the type alone.
StrStoreW &VariableStore::textObject()
{
    // Sized by its first text: most values are set once and never grow.
    if (!hasText())
        m_text.setStringAndStringLength(u"", 0);
    return m_text;
}

// Converts without changing the value. Undefined values, nodes, arrays, sets, locations and
// functions all count as 0.
int32_t VariableStore::integerForm() const
{
    switch (m_type) {
    case kInteger:
        return m_payload.integer;
    case kDouble:
        return truncateToInt(m_payload.real);
    case kString:
        return hasText() ? StrStoreW::parseInt(m_text.getString(), nullptr) : 0;
    default:
        return 0;
    }
}

double VariableStore::doubleForm() const
{
    switch (m_type) {
    case kDouble:
        return m_payload.real;
    case kInteger:
        return m_payload.integer;
    case kString:
        return hasText() ? StrStoreW::parseDouble(m_text.getString(), nullptr) : 0.0;
    default:
        return 0.0;
    }
}

std::u16string_view VariableStore::typeDescription() const
{
    switch (m_type) {
    case kUndefined:
        return u"nothing (undefined)";
    case kString:
        return u"a string";
    case kInteger:
        return u"an integer";
    case kDouble:
        return u"a double";
    case kNodePointer:
        return u"a node";
    case kArray:
        return u"an array";
    case kStringSetCase:
    case kStringSetNoCase:
        return u"a set";
    case kLocation:
        return u"a location";
    case kFunction:
        return u"a function";
    default:
        return u"a value of an unknown type";
    }
}

// Turns the value into an integer first if canStepAsInteger allows it, and otherwise throws with
// the value untouched.
int32_t VariableStore::addToInt(int32_t delta)
{
    if (m_type != kInteger) {
        if (!canStepAsInteger())
            throw Exception(u"2012051701");
        setInt(integerForm());
    }
    // Adds as unsigned so that overflow wraps instead of being undefined: 2147483647 plus 1 gives
    // -2147483648.
    m_payload.integer = static_cast<int32_t>(uint32_t(m_payload.integer) + uint32_t(delta));
    return m_payload.integer;
}

void VariableStore::toInt()
{
    setInt(integerForm());
}

void VariableStore::toDouble()
{
    setDouble(doubleForm());
}

// The text is printed while the tag and payload still describe the old value; only then does the
// type change. Anything that is neither string nor number becomes an empty string.
void VariableStore::toString()
{
    if (m_type == kString) {
        textObject();
        return;
    }
    getText();
    if (m_type > DATATYPE_100)
        destruct_DATATYPE_100();
    m_type = kString;
}

// Call only for an integer or a double, because the second branch reads the payload as a double
// without checking.
void VariableStore::setNumberText()
{
    StrStoreW &text = textObject();
    if (m_type == kInteger) {
        // Emptied first, since appendInt adds to the text already there.
        text.setStringAndStringLength(u"", 0);
        text.appendInt(m_payload.integer);
    } else {
        const std::u16string printed = formatFixed(m_payload.real, 6);
        text.setStringAndStringLength(printed.data(), static_cast<int>(printed.size()));
    }
}

// Writes the printed form into the value's own buffer but keeps its type, so a number stays a
// number. Other types yield an empty text while their payload remains.
const StrStoreW &VariableStore::getText()
{
    if (m_type == kInteger || m_type == kDouble)
        setNumberText();
    else if (m_type != kString)
        textObject().setStringAndStringLength(u"", 0);
    return textObject();
}

// Null for strings too, not just for arrays and the like; callers that accept strings read those
// directly.
const StrStoreW *VariableStore::getNumberText()
{
    if (m_type != kInteger && m_type != kDouble)
        return nullptr;
    setNumberText();
    return &m_text;
}

// Returns the value's own text so that the caller can build the string in place.
StrStoreW &VariableStore::resetString()
{
    if (m_type > DATATYPE_100)
        destruct_DATATYPE_100();
    m_type = kString;
    StrStoreW &text = textObject();
    text.setStringAndStringLength(u"", 0);
    return text;
}

// Reads the other value by this value's type, so the caller must first make sure that both types
// match. Arrays, sets and functions never compare equal, not even to themselves.
bool VariableStore::equals(const VariableStore &other) const
{
    switch (m_type) {
    case kUndefined:
        return true;
    case kString:
        return m_text.view() == other.m_text.view();
    case kInteger:
        return m_payload.integer == other.m_payload.integer;
    case kNodePointer:
        return m_payload.node == other.m_payload.node;
    case kDouble:
        return m_payload.real == other.m_payload.real;
    case kLocation:
        return *m_payload.location == *other.m_payload.location;
    default:
        return false;
    }
}

bool VariableStore::setContains(const char16_t *text) const
{
    return isStringSet() && text != nullptr && m_payload.set->contains(text);
}

// Compares by text, so the integer 5 matches "5". Empty slots and elements that are neither string
// nor number are skipped, a negative start means 0, and -1 means no match.
int32_t VariableStore::findValueIndex(const char16_t *text, int32_t start, bool caseSensitive) const
{
    return withCatchSite(u"2011041203", [&]() -> int32_t {
        if (m_type != kArray || text == nullptr)
            return -1;
        const std::u16string_view wanted(text, textLength(text));
        const ArrayData &data = *m_payload.array;
        for (int32_t position = start < 0 ? 0 : start; position < data.nextIndex; ++position) {
            VariableStore *element = data.elementAt(position);
            if (element == nullptr)
                continue;
            // Numbers are printed into the element's own buffer, so this search does write to
            // elements although the method is const.
            const StrStoreW *elementText =
                element->m_type == kString ? &element->m_text : element->getNumberText();
            if (elementText != nullptr && textsEqual(elementText->view(), wanted, caseSensitive))
                return position;
        }
        return -1;
    });
}

int32_t VariableStore::findValueIndex(const StrStoreW &text, int32_t start,
                                      bool caseSensitive) const
{
    return withCatchSite(u"2013010900",
                         [&] { return findValueIndex(text.getString(), start, caseSensitive); });
}

// Divides as integers unless either side is a double: 7 by 2 gives 3 and -7 by 2 gives -3, while
// 7.0 by 2 gives 3.5. On failure the value keeps its old content, and the error is recorded only
// if a store was given.
void VariableStore::divide(const VariableStore &divisor, ErrorStoreW *errors)
{
    if (m_type != kDouble && divisor.m_type != kDouble) {
        const int32_t denominator = divisor.integerForm();
        if (denominator == 0) {
            if (errors != nullptr)
                errors->setError(2012051803, u"division by 0 (zero)");
            return;
        }
        const int32_t numerator = integerForm();
        if (numerator == INT32_MIN && denominator == -1) {
            // The quotient does not fit; the processor would trap.
            if (errors != nullptr)
                errors->setError(ScriptGuards::kDivisionOverflowCode,
                                 ScriptGuards::kDivisionOverflowText);
            return;
        }
        setInt(numerator / denominator);
        return;
    }
    const double denominator = divisor.doubleForm();
    if (denominator == 0.0) {
        if (errors != nullptr)
            errors->setError(2013020400, u"division by 0 (zero)");
        return;
    }
    setDouble(doubleForm() / denominator);
}

void VariableStore::trimAll(int mode)
{
    trimAllAt(mode, 0);
}

// Changes string elements in place and descends into nested arrays. Numbers and a mode other than
// 1 or 2 leave the elements as they are.
void VariableStore::trimAllAt(int mode, int depth)
{
    if (m_type != kArray)
        return;
    if (depth >= kMaxNesting)
        throw ScriptNestingError();
    const ArrayData &data = *m_payload.array;
    for (int32_t position = 0; position < data.nextIndex; ++position) {
        VariableStore *element = data.elementAt(position);
        if (element == nullptr)
            continue;
        if (element->m_type == kArray) {
            element->trimAllAt(mode, depth + 1);
        } else if (element->m_type == kString && element->hasText()) {
            if (mode == 1)
                element->m_text.trim(StrStoreW::kTrimBoth);
            else if (mode == 2)
                element->m_text.trimAsciiWhitespace(StrStoreW::kTrimBoth);
        }
    }
}

// Yields one element more than there are separators: "a,,b" cut at "," gives "a", "" and "b", and
// an empty text gives one empty element. The value's own text may be passed, since setType keeps
// that buffer.
void VariableStore::split(std::u16string_view text, std::u16string_view separator)
{
    setType(kArray);
    // An empty separator would match at the same place forever, so the result is an empty array.
    if (separator.empty())
        return;
    ArrayData &data = *m_payload.array;
    size_t start = 0;
    for (;;) {
        const size_t found = text.find(separator, start);
        if (found == std::u16string_view::npos)
            break;
        data.append().setString(text.substr(start, found - start));
        // Continues after the whole separator, so matches do not overlap: "aaa" cut at "aa" gives
        // "" and "a".
        start = found + separator.size();
    }
    data.append().setString(text.substr(start));
}

// An array is empty only when no position was ever used; one made of empty slots up to a used
// position is not. Nodes, sets, locations and functions are never empty.
bool VariableStore::isEmpty() const
{
    switch (m_type) {
    case kUndefined:
        return true;
    case kString:
        return m_text.getLength() == 0;
    case kInteger:
        return m_payload.integer == 0;
    case kDouble:
        return m_payload.real == 0.0;
    case kArray:
        return m_payload.array->nextIndex == 0;
    default:
        return false;
    }
}

// Unlike isEmpty, an undefined value or an array is not zero.
bool VariableStore::isZero() const
{
    switch (m_type) {
    case kString:
        return hasText() && StrStoreW::isZero(m_text.getString(), 1);
    case kInteger:
        return m_payload.integer == 0;
    case kDouble:
        return m_payload.real == 0.0;
    default:
        return false;
    }
}

// Looks up without creating. A string key is not turned into a number, so "5" names a key and is
// not position 5. The shared pointer keeps the element alive if the array changes meanwhile.
std::shared_ptr<VariableStore> VariableStore::findElement(const VariableStore &key) const
{
    if (m_type != kArray)
        return nullptr;
    const ArrayData &data = *m_payload.array;
    if (key.m_type == kInteger)
        return data.holdElementAt(key.m_payload.integer); // negative: none
    int32_t position = 0;
    if (key.m_type == kString && key.hasText() && data.findKey(key.m_text, position))
        return data.holdElementAt(position);
    return nullptr;
}

std::shared_ptr<VariableStore> VariableStore::getOrCreateElement(const VariableStore &key)
{
    const bool text = key.m_type == kString;
    // An unusable key is refused before the value is touched, so it is not turned into an array
    // for nothing.
    if (!text && (key.m_type != kInteger || key.m_payload.integer < 0))
        return nullptr;
    // Any earlier content that is not an array is discarded here.
    if (m_type != kArray)
        setType(kArray);
    ArrayData &data = *m_payload.array;
    if (!text)
        return data.makeElementAt(key.m_payload.integer);
    if (!key.hasText())
        return data.makeElementAt(data.getKeyIndex(u"", 0));
    return data.makeElementAt(data.getKeyIndex(key.m_text.getString(), key.m_text.getLength()));
}

// Named keys take positions from the same sequence as numbered elements: after positions 0 and 1,
// a new key gets 2. The caller must have checked that the key is not there yet.
int32_t VariableStore::ArrayData::addKey(std::u16string_view key)
{
    if (keys == nullptr)
        keys = std::make_unique<std::vector<Key>>();
    const int32_t position = nextIndex; // the slot there is empty: nothing was set past it
    // Done before the key is recorded, so a refused position leaves no key pointing at it.
    makeElementAt(position);
    keys->push_back(Key{StrStoreW(key), position});
    return position;
}

// A length of 0 means the text is measured up to its terminator. The position is written only when
// the key is found.
bool VariableStore::ArrayData::findKey(const char16_t *text, uint32_t length,
                                       int32_t &position) const
{
    if (keys == nullptr || text == nullptr)
        return false;
    const std::u16string_view key(text, length == 0 ? textLength(text) : length);
    // A handful of keys is searched in order; more get an index, so that an object
    // with many members does not read in quadratic time.
    constexpr size_t kLinearKeys = 8;
    if (keys->size() <= kLinearKeys) {
        for (const Key &entry : *keys) {
            if (entry.text.view() == key) {
                position = entry.position;
                return true;
            }
        }
        return false;
    }
    if (m_keyIndex == nullptr)
        m_keyIndex = std::make_unique<KeyIndex>();
    KeyIndex &index = *m_keyIndex;
    // Catches up on keys added since the last lookup: the first search over nine keys indexes all
    // nine, and after a tenth is added only that one. This relies on keys only ever being
    // appended. Numbers start at 1 because 0 means not found.
    for (; index.covered < keys->size(); ++index.covered)
        index.numbers.add(uint32_t(index.covered + 1), keyHash((*keys)[index.covered].text.view()));
    const uint32_t number = index.numbers.find(
        keyHash(key), [&](uint32_t n) { return (*keys)[n - 1].text.view() == key; });
    if (number == 0)
        return false;
    position = (*keys)[number - 1].position;
    return true;
}

bool VariableStore::ArrayData::findKey(const StrStoreW &key, int32_t &position) const
{
    return findKey(key.getString(), key.getLength(), position);
}

// Finds the key or adds it, so asking twice for one name gives the same position.
int32_t VariableStore::ArrayData::getKeyIndex(const char16_t *text, uint32_t length)
{
    if (text == nullptr)
        throw Exception(u"2012052500");
    if (length == 0)
        length = static_cast<uint32_t>(textLength(text));
    int32_t position = 0;
    if (findKey(text, length, position))
        return position;
    return addKey(std::u16string_view(text, length));
}

// The pointer belongs to the array, so use it only while the element stays there; holdElementAt is
// for callers that need it longer. Null covers both empty slots and positions out of range.
VariableStore *VariableStore::ArrayData::elementAt(int32_t position) const
{
    if (position < 0 || size_t(position) >= values.size())
        return nullptr;
    return values[size_t(position)].get();
}

std::shared_ptr<VariableStore> VariableStore::ArrayData::holdElementAt(int32_t position) const
{
    if (position < 0 || size_t(position) >= values.size())
        return nullptr;
    return values[size_t(position)];
}

// Returns the slot itself, so the reference is valid only until the vector grows again.
const std::shared_ptr<VariableStore> &VariableStore::ArrayData::makeElementAt(int32_t position)
{
    // Checked before the resize, so a huge index from a script is refused without trying to
    // allocate for it.
    if (position < 0 || position >= kMaxPositions) {
        throw EOutOfMemoryError(formatText(
            u"VariableStore::ArrayData: failed to allocate memory, position: %d", {position}));
    }
    if (size_t(position) == values.size())
        values.emplace_back(); // appending: the cheap, geometric growth
    else if (size_t(position) > values.size())
        values.resize(size_t(position) + 1);
    std::shared_ptr<VariableStore> &slot = values[size_t(position)];
    if (slot == nullptr)
        slot = std::make_shared<VariableStore>();
    // Tracks one past the highest used position. Setting position 5 in an empty array makes it 6
    // and leaves 0 to 4 empty; setting 2 afterwards does not lower it.
    if (nextIndex <= position)
        nextIndex = position + 1;
    return slot;
}

VariableStore &VariableStore::ArrayData::append()
{
    return *makeElementAt(nextIndex);
}

bool VariableStore::StringSet::Order::less(const char16_t *a, const char16_t *b) const
{
    return (noCase ? compareNoCase(a, b) : compareUnits(a, b)) < 0;
}

// Must agree with Equal: texts that compare equal have to hash alike, or lookups in a case-blind
// set would miss members.
size_t VariableStore::StringSet::Hash::operator()(const char16_t *text) const
{
    // FNV-1a over the units (folded for a case-blind set) up to the terminator.
    size_t hash = 14695981039346656037ull;
    for (; *text != 0; ++text) {
        char16_t unit = *text;
        if (noCase)
            unit = unit < 0x80 ? ((unit >= u'A' && unit <= u'Z') ? char16_t(unit + 32) : unit)
                               : foldCase(unit);
        hash = (hash ^ unit) * 1099511628211ull;
    }
    return hash;
}

bool VariableStore::StringSet::Equal::operator()(const char16_t *a, const char16_t *b) const
{
    return (noCase ? compareNoCase(a, b) : compareUnits(a, b)) == 0;
}

// Stores a copy of the text; null and duplicates return false. In a case-blind set the first
// spelling stays, so "ABC" is refused after "abc".
bool VariableStore::StringSet::insert(const char16_t *text)
{
    if (text == nullptr || contains(text))
        return false;
    const auto added = m_items.insert(std::make_unique<StrStoreW>(text)).first;
    try {
        indexMember(**added);
    } catch (...) {
        // Takes the member out again, so that the ordered items and the index always list the same
        // texts.
        m_items.erase(added);
        throw;
    }
    return true;
}

// Records a pointer into the member's own buffer, so a member's text must not change while it is
// in the set. Its number in the index is its place in m_texts plus 1.
void VariableStore::StringSet::indexMember(const StrStoreW &member)
{
    const char16_t *own = member.getString();
    m_texts.push_back(own);
    try {
        m_index.add(uint32_t(m_texts.size()), hashOf(own));
    } catch (...) {
        m_texts.pop_back();
        throw;
    }
}

// The source must be another set, because this one is emptied first.
void VariableStore::StringSet::copyFrom(const StringSet &source)
{
    m_index.clear();
    m_texts.clear();
    m_items.clear();
    for (const auto &item : source.m_items) {
        // The source is walked in its sorted order, so with the same case rule each member belongs
        // at the end and the hint saves a search.
        const auto added = m_items.insert(m_items.end(), std::make_unique<StrStoreW>(*item));
        indexMember(**added);
    }
}
