/*
 * Turns script values into text and reads them back from JSON. The writers switch on the type code
 * and append to the caller's string; dumpAt and toJsonAt recurse into array elements, passing a
 * depth that is one higher per level. Reading goes from fromJson into a JsonReader, whose read
 * looks at the first character and hands over to a number, container or word reader, and
 * containers call read again for their elements. Too deep a nesting travels as an exception in
 * both directions: the writers let it out to their caller, while fromJson turns it into a false
 * result.
 */
#include "script/variablestore.h"

#include "script/scriptguards.h"

#include "foundation/errorstorew.h"
#include "platform/charclass.h"
#include "platform/formatter.h"

#include <cmath>
#include <string>

namespace {

// The terminator is tested by itself, so the scan cannot run past the end of the text, whatever
// the character class says about it.
const char16_t *skipSpace(const char16_t *p)
{
    while (*p != 0 && isSpaceChar(*p))
        ++p;
    return p;
}

// This merely finds where a number's text stops; signs are accepted anywhere because an exponent
// may carry one, as in 1e+5. The order of the characters is left to the parser.
bool isNumberChar(char16_t c)
{
    return isDigitChar(c) || c == u'+' || c == u'-' || c == u'.' || c == u'E' || c == u'e';
}

// Appends a string element of an array as the dump shows it: quoted, with TAB,
// LF, CR, the double quote and the backslash escaped.
void appendQuotedForDump(StrStoreW &out, std::u16string_view text)
{
    out.appendChar(u'"');
    // Characters that need no escape are copied in runs: plainStart marks where the pending run
    // begins. For a"b the quote at index 1 flushes a, appends the escape and moves plainStart to
    // 2; the last append then writes b.
    size_t plainStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t *escape = nullptr;
        switch (text[i]) {
        case u'\t':
            escape = u"\\t";
            break;
        case u'\n':
            escape = u"\\n";
            break;
        case u'\r':
            escape = u"\\r";
            break;
        case u'"':
            escape = u"\\\"";
            break;
        case u'\\':
            escape = u"\\\\";
            break;
        default:
            // Goes on with the loop, not just out of the switch, so the pending run keeps growing.
            continue;
        }
        out.append(text.substr(plainStart, i - plainStart));
        out.append(escape);
        plainStart = i + 1;
    }
    out.append(text.substr(plainStart));
    out.appendChar(u'"');
}

// The JSON reader, one value per call; `depth` counts the arrays around it.
class JsonReader
{
public:
    bool read(VariableStore &value, const char16_t *p, const char16_t *&end, int depth);

private:
    bool readNumber(VariableStore &value, const char16_t *p, const char16_t *&end);
    // An array ("[") or an object ("{") at p.
    bool readContainer(VariableStore &value, const char16_t *p, const char16_t *&end, int depth);
    bool readElement(VariableStore::ArrayData &data, const char16_t *p, const char16_t *&end,
                     int depth);
    bool readMember(VariableStore::ArrayData &data, const char16_t *p, const char16_t *&end,
                    int depth);
    static bool readWord(VariableStore &value, const char16_t *p, const char16_t *&end);

    StrStoreW m_scratch; // strings and member names as they are read
};

// Sets end only when it returns true. The depth limit applies to containers alone, so a number or
// string inside the deepest permitted array is still read.
bool JsonReader::read(VariableStore &value, const char16_t *p, const char16_t *&end, int depth)
{
    // Frees the old content first; readWord relies on this, since it leaves the value untouched
    // for null.
    value.setType(VariableStore::kUndefined);
    p = skipSpace(p);
    if (*p == u'"') {
        const char16_t *after = nullptr;
        if (!StrStoreW::parseJsonString(&m_scratch, p, &after, nullptr))
            return false;
        value.setString(m_scratch); // an exact copy; the scratch keeps its room
        end = after;
        return true;
    }
    if (*p == u'-' || isDigitChar(*p))
        return readNumber(value, p, end);
    if (*p == u'[' || *p == u'{') {
        // The outermost container has depth 0, so 1000 nested ones are read and the 1001st throws.
        // An exception, unlike false, lets fromJson tell this from malformed text.
        if (depth >= VariableStore::kMaxNesting)
            throw ScriptNestingError();
        return readContainer(value, p, end, depth);
    }
    return readWord(value, p, end);
}

bool JsonReader::readNumber(VariableStore &value, const char16_t *p, const char16_t *&end)
{
    // The caller has checked the first character, a minus or a digit, so the scan starts after it
    // and a leading minus does not make the number a double: -12 becomes an integer, 1.5 and 1e5
    // become doubles.
    const char16_t *q = p + 1;
    bool isDouble = false;
    for (; isNumberChar(*q); ++q) {
        if (!isDigitChar(*q))
            isDouble = true;
    }
    end = q;
    if (!isDouble) {
        // The taken text holds only a sign and digits, which is all strtol reads.
        value.setInt(StrStoreW::parseInt(p, nullptr));
        return true;
    }
    // strtod must not read past the taken text ("1e5x" is fine, "-inf" is not a number).
    const std::u16string taken(p, q);
    value.setDouble(StrStoreW::parseDouble(taken.c_str(), nullptr));
    return true;
}

bool JsonReader::readContainer(VariableStore &value, const char16_t *p, const char16_t *&end,
                               int depth)
{
    const char16_t close = *p == u'[' ? u']' : u'}';
    value.setType(VariableStore::kArray);
    // The reference stays good through the loop, because nested reads change the elements and not
    // the type of this value.
    VariableStore::ArrayData &data = value.array();
    for (++p;;) {
        p = skipSpace(p);
        // Testing for the close before every element ends an empty container at once, and also one
        // with a comma after its last element: [1,] gives one element.
        if (*p == close)
            break;
        const char16_t *after = nullptr;
        const bool read =
            close == u']' ? readElement(data, p, after, depth) : readMember(data, p, after, depth);
        if (!read)
            return false;
        p = skipSpace(after);
        if (*p == u',')
            ++p;
        else if (*p != close)
            return false;
    }
    end = p + 1;
    return true;
}

bool JsonReader::readElement(VariableStore::ArrayData &data, const char16_t *p,
                             const char16_t *&end, int depth)
{
    // The element is appended before it is read, so after a failure the array still holds it with
    // whatever was read.
    return read(data.append(), p, end, depth + 1);
}

bool JsonReader::readMember(VariableStore::ArrayData &data, const char16_t *p, const char16_t *&end,
                            int depth)
{
    const char16_t *after = nullptr;
    if (!StrStoreW::parseJsonString(&m_scratch, p, &after, nullptr))
        return false;
    p = skipSpace(after);
    if (*p != u':')
        return false;
    p = skipSpace(p + 1);
    if (m_scratch.isEmpty()) {
        // An empty name cannot be a key; the member is read and dropped.
        VariableStore dropped;
        return read(dropped, p, end, depth + 1);
    }
    // The name is looked up before read runs, which matters because nested strings and names
    // overwrite m_scratch. A repeated name finds its existing position and read resets that
    // element, so the last value wins while the key keeps its first place in the order.
    return read(*data.makeElementAt(data.getKeyIndex(m_scratch)), p, end, depth + 1);
}

bool JsonReader::readWord(VariableStore &value, const char16_t *p, const char16_t *&end)
{
    struct Word
    {
        std::u16string_view text;
        int32_t value; // -1 for null
    };
    static constexpr Word kWords[] = {{u"true", 1}, {u"false", 0}, {u"null", -1}};
    for (const Word &word : kWords) {
        size_t matched = 0;
        while (matched < word.text.size() && p[matched] == word.text[matched])
            ++matched; // stops at the terminator, which no word holds
        if (matched != word.text.size())
            continue;
        // There is no boolean type: true and false are stored as the integers 1 and 0, and toJson
        // later writes them as numbers.
        if (word.value >= 0)
            value.setInt(word.value);
        end = p + word.text.size();
        return true;
    }
    return false;
}

} // namespace

void VariableStore::dump(StrStoreW &out) const
{
    dumpAt(out, 0);
}

void VariableStore::dumpAt(StrStoreW &out, int depth) const
{
    switch (m_type) {
    case kString:
        out.append(m_text);
        break;
    case kInteger:
        out.appendInt(m_payload.integer);
        break;
    case kDouble:
        out.append(formatFixed(m_payload.real, 2));
        break;
    case kLocation:
        appendLocation(out, *m_payload.location);
        break;
    case kArray: {
        if (depth >= kMaxNesting)
            throw ScriptNestingError();
        out.append(u"array(");
        const ArrayData &data = *m_payload.array;
        // Walks positions, so keyed elements appear among the others without their keys. An empty
        // position keeps its separator: with position 1 empty, the strings a and c give array("a",
        // , "c").
        for (int32_t position = 0; position < data.nextIndex; ++position) {
            if (position > 0)
                out.append(u", ");
            const VariableStore *element = data.elementAt(position);
            if (element == nullptr)
                continue;
            // Strings are handled here because dumpAt writes them bare; quotes and escapes belong
            // to strings inside an array only.
            if (element->m_type == kString)
                appendQuotedForDump(out, element->m_text.view());
            else
                element->dumpAt(out, depth + 1);
        }
        out.appendChar(u')');
        break;
    }
    // Undefined values, node pointers, sets and functions add nothing to the dump.
    default:
        break;
    }
}

void VariableStore::toDebugText(StrStoreW &out) const
{
    switch (m_type) {
    case kString:
        out.appendChar(u'\'');
        out.append(m_text);
        out.appendChar(u'\'');
        break;
    case kInteger:
        out.appendInt(m_payload.integer);
        break;
    case kDouble:
        out.append(formatFixed(m_payload.real, 2));
        break;
    case kNodePointer:
        out.append(u"(nodeptr)");
        break;
    case kArray:
        out.append(u"(array)");
        break;
    case kLocation:
        out.append(u"(location)");
        break;
    default:
        out.append(u"(undefined)");
        break;
    }
}

void VariableStore::toListText(StrStoreW &out, uint32_t flags) const
{
    // Done before the type test, so without kListAppend a value that is not an array leaves out
    // empty.
    if ((flags & kListAppend) == 0)
        out.setStringAndStringLength(u"", 0);
    if (m_type != kArray)
        return;
    const ArrayData &data = *m_payload.array;
    const int32_t first = (flags & kListSkipFirst) ? 1 : 0;
    const int32_t last = data.nextIndex - 1;
    // Counts positions after a skipped first one, including those that hold no string.
    const int32_t counted = data.nextIndex - first;
    const bool conjunction = (flags & (kListAnd | kListOr)) != 0;
    for (int32_t position = first; position <= last; ++position) {
        const VariableStore *element = data.elementAt(position);
        if (element == nullptr || element->m_type != kString)
            continue;
        // With kListAnd, three strings give "a", "b", and "c". If both conjunction flags are set,
        // kListAnd wins.
        if (position == last && counted > 1 && conjunction)
            out.append((flags & kListAnd) ? u"and " : u"or ");
        if ((flags & kListNoQuotes) == 0)
            out.appendChar(u'"');
        // The element is known to be a string, so the depth has no effect and the text goes out
        // without escapes.
        element->dumpAt(out, 1);
        if ((flags & kListNoQuotes) == 0)
            out.appendChar(u'"');
        // Two items joined by a conjunction get a space instead of a comma: "a" and "b".
        if (position != last)
            out.append(counted == 2 && conjunction ? u" " : u", ");
    }
}

void VariableStore::toJson(StrStoreW &out, bool append) const
{
    if (!append)
        out.setStringAndStringLength(u"", 0);
    toJsonAt(out, 0);
}

void VariableStore::toJsonAt(StrStoreW &out, int depth) const
{
    switch (m_type) {
    case kString:
        out.appendChar(u'"');
        out.appendJsonEscaped(m_text.view(), 0);
        out.appendChar(u'"');
        return;
    case kInteger:
        out.appendInt(m_payload.integer);
        return;
    case kDouble:
        // JSON has no infinity or NaN; null is what its readers take.
        out.append(std::isfinite(m_payload.real) ? formatGeneral(m_payload.real, 15) : u"null");
        return;
    case kArray:
        break;
    default:
        out.append(u"null");
        return;
    }
    if (depth >= kMaxNesting)
        throw ScriptNestingError();
    const ArrayData &data = *m_payload.array;
    // An empty position is written as null, which keeps later elements at their own index:
    // [1,null,3].
    auto appendElement = [&](int32_t position) {
        const VariableStore *element = data.elementAt(position);
        if (element == nullptr)
            out.append(u"null");
        else
            element->toJsonAt(out, depth + 1);
    };
    // One key is enough to make the whole array an object; members follow the order in which the
    // keys were added.
    if (data.keys != nullptr) {
        // Only keyed elements are written: an object has no place for the others.
        out.appendChar(u'{');
        bool first = true;
        for (const ArrayData::Key &key : *data.keys) {
            if (!first)
                out.appendChar(u',');
            first = false;
            out.appendChar(u'"');
            out.appendJsonEscaped(key.text.view(), 0);
            out.append(u"\":");
            appendElement(key.position);
        }
        out.appendChar(u'}');
        return;
    }
    out.appendChar(u'[');
    for (int32_t position = 0; position < data.nextIndex; ++position) {
        if (position > 0)
            out.appendChar(u',');
        appendElement(position);
    }
    out.appendChar(u']');
}

bool VariableStore::fromJson(const char16_t *text, const char16_t **end, ErrorStoreW *errors)
{
    // Comes before the null test, so a null text also clears the old value.
    setType(kUndefined);
    if (text == nullptr)
        return false;
    JsonReader reader;
    const char16_t *after = nullptr;
    try {
        if (!reader.read(*this, text, after, 0))
            return false;
    } catch (const ScriptNestingError &) {
        if (errors != nullptr)
            errors->setError(ScriptGuards::kValueNestingCode, ScriptGuards::kValueNestingText);
        return false;
    }
    // Text after the value is not examined here; a caller that wants nothing to follow must check
    // from *end, which stays unchanged on failure.
    if (end != nullptr)
        *end = after;
    return true;
}
