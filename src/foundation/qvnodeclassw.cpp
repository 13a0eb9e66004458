/*
 * Builds, searches, edits, copies and tears down a tree of nodes, where a node owns its children,
 * its errors and one payload that fits its type. Creating or changing content goes through a
 * payload step first: the old payload ends, the new one is constructed, and only then does the
 * type change, because the type alone tells which union member lives. A tag keeps its own name as
 * attribute 0, so attribute searches choose between starting at 0 and at 1. Attribute values may
 * be stored raw and are decoded when first asked for, which lets a lookup on a const node still
 * change an attribute. Stored child indexes are hints that get checked before use.
 */
#include "foundation/qvnodeclassw.h"

#include "platform/charclass.h"

#include <memory>
#include <utility>

namespace {

bool sameText(const StrStoreW &a, std::u16string_view b)
{
    return a.view() == b;
}

// The lengths are compared first, so compareNoCaseN gets a count that is within both texts.
bool sameTextNoCase(const StrStoreW &a, std::u16string_view b)
{
    return a.getLength() == b.size() && compareNoCaseN(a.getString(), b.data(), b.size()) == 0;
}

// Whether a raw value may hold a character reference to decode.
bool holdsReference(const StrStoreW &raw)
{
    return raw.view().find(u'&') != std::u16string_view::npos;
}

// Decodes a copy, so the raw text keeps its original spelling and rawValue can still give it.
std::unique_ptr<StrStoreW> decodedCopy(const StrStoreW &raw)
{
    auto value = std::make_unique<StrStoreW>(raw);
    value->decodeEntities(nullptr, nullptr, 1);
    return value;
}

} // namespace

#if !defined(TESSALINE_ADDRESS_SANITIZER)
// The macro exists only without AddressSanitizer, hence the guard. It pastes the class name into a
// function name, which a qualified name cannot form, so the nested records get an alias first.
QV_NODE_POOLED_DEFINE(QvNodeClassW)
QV_NODE_POOLED_DEFINE(QvNodeAttributeStoreW)
using QvNodeStuff_Text_One = QvNodeClassW::QvNodeStuff_Text_One;
QV_NODE_POOLED_DEFINE(QvNodeStuff_Text_One)
using RawValue = QvNodeAttributeStoreW::RawValue;
QV_NODE_POOLED_DEFINE(RawValue)
#endif

// ---- QvNodeTextLines ----

void QvNodeTextLines::addText(std::u16string_view text, bool keepOpen)
{
    // Example: "a\r\nb\n" on an empty store gives the pieces "a" and "b", so m_text is "a\nb" and
    // m_lineCount is 2. An empty text still adds one empty line, unless it continues an open one.
    size_t start = 0;
    bool first = true;
    while (true) {
        size_t end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const std::u16string_view piece = text.substr(start, end - start);
        // Only the first piece may join the open last line. Every other piece counts as a new
        // line, with an LF before it unless it is the very first line, so m_text holds one LF
        // fewer than there are lines.
        if (!(first && m_lastLineOpen && m_lineCount > 0)) {
            if (m_lineCount > 0)
                m_text.push_back(u'\n');
            ++m_lineCount;
        }
        m_text.append(piece);
        first = false;
        if (end >= text.size())
            break;
        // Two different line end characters in a row count as one line end, two equal ones as two:
        // "a\r\nb" is two lines, "a\n\nb" is three with an empty one in the middle.
        size_t next = end + 1;
        if (next < text.size() && text[next] != text[end] &&
            (text[next] == u'\r' || text[next] == u'\n'))
            ++next;
        if (next >= text.size())
            break; // a final line end starts no extra piece
        start = next;
        m_lastLineOpen = false;
    }
    m_lastLineOpen = keepOpen;
}

// An index past the end gives an empty view, the same as an empty line does. The view points into
// m_text, so it must not be used after the text changes.
std::u16string_view QvNodeTextLines::line(uint32_t index) const
{
    std::u16string_view found;
    forEachLine([&](std::u16string_view text, uint32_t i) {
        if (i == index)
            found = text;
    });
    return found;
}

void QvNodeTextLines::clear()
{
    m_text.clear();
    m_lineCount = 0;
    m_lastLineOpen = false;
}

std::u16string QvNodeTextLines::joined(std::u16string_view lineEnd) const
{
    std::u16string out;
    // m_text already has one LF between lines, so each line adds only the extra length of lineEnd,
    // plus one lineEnd for the last. For "a\nb" and CR LF this reserves 3 + 1 * 2 + 2 = 7, enough
    // for the 6 characters written.
    out.reserve(m_text.size() + (lineEnd.size() - 1) * m_lineCount + lineEnd.size());
    forEachLine([&](std::u16string_view text, uint32_t i) {
        out.append(text);
        if (i + 1 < m_lineCount || !m_lastLineOpen)
            out.append(lineEnd);
    });
    return out;
}

// ---- QvNodeAttributeStoreW ----

QvNodeAttributeStoreW::QvNodeAttributeStoreW(const QvNodeAttributeStoreW &source)
    : StrStoreExW(source), m_rawIsFinal(source.m_rawIsFinal), m_noValue(source.m_noValue)
{
    // Each record has a single owner, so the copy gets records of its own and either attribute can
    // be changed or deleted alone.
    if (source.m_decodedValue)
        m_decodedValue = std::make_unique<StrStoreW>(*source.m_decodedValue);
    if (source.m_rawValue)
        m_rawValue = std::make_unique<RawValue>(source.m_rawValue->text, StrStoreW::kNoFlags);
}

// The first call settles the outcome for later ones: a value with a reference is decoded and
// cached, one without sets m_rawIsFinal so that the text is not searched again. The attribute owns
// the result, which setAttributeValue replaces.
const StrStoreW *QvNodeAttributeStoreW::getValue()
{
    if (m_rawIsFinal)
        return rawValue();
    if (m_decodedValue)
        return m_decodedValue.get();
    if (!m_rawValue)
        return nullptr;
    if (holdsReference(m_rawValue->text)) {
        m_decodedValue = decodedCopy(m_rawValue->text);
        return m_decodedValue.get();
    }
    m_rawIsFinal = true;
    return rawValue();
}

// Follows the same choices as getValue but stores nothing, so a value not decoded yet is decoded
// again on each call.
std::unique_ptr<StrStoreW> QvNodeAttributeStoreW::copyValue() const
{
    if (m_decodedValue && !m_rawIsFinal)
        return std::make_unique<StrStoreW>(*m_decodedValue);
    if (!m_rawValue)
        return nullptr;
    if (!m_rawIsFinal && holdsReference(m_rawValue->text))
        return decodedCopy(m_rawValue->text);
    return std::make_unique<StrStoreW>(m_rawValue->text);
}

// ---- QvNodeClassW ----

QvNodeClassW::QvNodeClassW(const QvNodeClassW &source)
{
    *this = source;
}

QvNodeClassW::~QvNodeClassW()
{
    deletePayload();
}

// The union's destructor does nothing, so the living member must be ended here, picked by m_type.
// Setting the type to None afterwards makes a second call harmless, as when the destructor follows
// a clear.
void QvNodeClassW::deletePayload() noexcept
{
    switch (m_type) {
    case NodeType::OneLineText:
        std::destroy_at(&m_payload.one);
        break;
    case NodeType::MultiLineText:
        std::destroy_at(&m_payload.multi);
        break;
    case NodeType::Tag:
        std::destroy_at(&m_payload.tag);
        break;
    case NodeType::None:
    case NodeType::Skipped:
        break;
    }
    m_type = NodeType::None;
}

QvNodeAttributeStoreW *
QvNodeClassW::appendAttribute(std::unique_ptr<QvNodeAttributeStoreW> attribute)
{
    // The node must already be a tag, otherwise tagPayload is null. The attribute is released only
    // after add has returned, so it is still freed if add throws.
    tagPayload()->attributes.add(attribute.get());
    QvNodeAttributeStoreW *added = attribute.release();
    // The first attribute added becomes the tag name, so callers must add the name before anything
    // else.
    if (tagPayload()->attributes.getInArray() == 1)
        tagPayload()->name = added;
    return added;
}

// Memory is taken while the type is None, and the type is set last. If the allocation throws, the
// node is left empty and its destructor has no payload to end.
void QvNodeClassW::setOneLineText(std::u16string_view text, StringArena &arena)
{
    deletePayload();
    m_isTag = false;
    auto payload = std::make_unique<QvNodeStuff_Text_One>(text, arena);
    std::construct_at(&m_payload.one, std::move(payload));
    m_type = NodeType::OneLineText;
}

// Setting the type a node already has still replaces its payload with an empty one. Children,
// flags and errors stay.
void QvNodeClassW::setType(NodeType type)
{
    deletePayload(); // the type stays None when making the payload throws
    m_isTag = false;
    if (type == NodeType::OneLineText) {
        auto payload = std::make_unique<QvNodeStuff_Text_One>();
        std::construct_at(&m_payload.one, std::move(payload));
    } else if (type == NodeType::MultiLineText) {
        std::construct_at(&m_payload.multi);
    } else if (type == NodeType::Tag) {
        std::construct_at(&m_payload.tag);
    }
    m_type = type;
    m_isTag = type == NodeType::Tag;
}

// Zero means kClearContent, and kClearAll includes the content too. Only kClearAll drops the link
// to the parent, and it does so on this side alone: the parent's list is not touched.
void QvNodeClassW::clear(int flags)
{
    if (flags == 0)
        flags = kClearContent;
    if (flags & (kClearContent | kClearAll)) {
        deletePayload();
        m_isTag = false;
        m_flags = 0;
        m_children.deleteAll();
        m_errors.reset();
    }
    if (flags & kClearAll) {
        m_parent = nullptr;
        m_index = -1;
    }
}

// The void pointers are cast by nameKind and by the kAttrFrom flags, so these must match what is
// really passed. A node of another type becomes a tag first and loses its text.
void QvNodeClassW::addAttribute(const void *name, int nameKind, const void *value, int flags)
{
    if (m_type != NodeType::Tag)
        setType(NodeType::Tag);
    if (value == nullptr)
        flags |= kAttrNoValue;
    auto attribute = std::make_unique<QvNodeAttributeStoreW>();
    if (name != nullptr) {
        if (nameKind == kNameWide) {
            attribute->setString(static_cast<const char16_t *>(name));
        } else if (nameKind == kNameStrStoreEx || nameKind == kNameStrStore) {
            const auto *source = static_cast<const StrStoreW *>(name);
            attribute->setStringAndStringLength(source->getString(),
                                                static_cast<int>(source->getLength()));
        }
    }
    // A value passed with kAttrDecoded is stored as final text, so "&amp;" reads back as those
    // five characters. Without the flag it is stored raw, and getValue decodes it on the first
    // read.
    if (!(flags & kAttrNoValue)) {
        if (flags & kAttrDecoded) {
            attribute->m_decodedValue =
                (flags & (kAttrFromStrStore | kAttrFromStrStoreEx))
                    ? std::make_unique<StrStoreW>(*static_cast<const StrStoreW *>(value))
                    : std::make_unique<StrStoreW>(static_cast<const char16_t *>(value));
        } else if (flags & kAttrFromStrStoreEx) {
            attribute->m_rawValue = std::make_unique<QvNodeAttributeStoreW::RawValue>(
                *static_cast<const StrStoreExW *>(value), StrStoreW::kNoFlags);
        } else {
            attribute->m_rawValue = std::make_unique<QvNodeAttributeStoreW::RawValue>();
            if (flags & kAttrFromStrStore)
                attribute->m_rawValue->text.assignFrom(*static_cast<const StrStoreW *>(value));
            else
                attribute->m_rawValue->text.setString(static_cast<const char16_t *>(value));
        }
    }
    attribute->m_noValue = (flags & kAttrNoValue) != 0;
    appendAttribute(std::move(attribute));
}

// With kExact an existing child of that name is returned instead of a second one. Without a name
// the new child gets no payload and keeps the type None.
QvNodeClassW *QvNodeClassW::addChildTag(const char16_t *name, int flags)
{
    if ((flags & kExact) && name != nullptr) {
        if (QvNodeClassW *existing = findChildTag(name, kExact))
            return existing;
    }
    auto node = std::make_unique<QvNodeClassW>();
    if (name != nullptr)
        node->addAttribute(name, kNameWide, nullptr, kAttrNoValue);
    QvNodeClassW *added = node.get();
    appendChild(node.release());
    return added;
}

void QvNodeClassW::appendChild(QvNodeClassW *node)
{
    // Owning the node from the start means it is deleted if add throws, so callers can release
    // their pointer before the call.
    std::unique_ptr<QvNodeClassW> owned(node);
    const int position = m_children.add(node);
    owned.release();
    node->m_parent = this;
    node->m_index = position;
}

// Finds the child by address and also repairs its stored index, so the next deleteChild can use it
// directly.
int QvNodeClassW::indexOfChild(QvNodeClassW *node)
{
    for (uint32_t i = 0; i < childCount(); ++i) {
        if (child(i) == node) {
            node->m_index = static_cast<int32_t>(i);
            return static_cast<int>(i);
        }
    }
    return -1;
}

void QvNodeClassW::deleteChild(QvNodeClassW *node)
{
    if (node == nullptr)
        return;
    int position = node->m_index;
    // A stale index must never delete another child.
    if (position < 0 || static_cast<uint32_t>(position) >= childCount() || child(position) != node)
        position = indexOfChild(node);
    if (position < 0)
        return;
    m_children.remove(static_cast<uint32_t>(position));
    // The children behind the removed one have moved down a slot, so a stored index of 4 becomes
    // 3. An index of -1 means unset and is left alone.
    for (uint32_t i = static_cast<uint32_t>(position); i < childCount(); ++i) {
        if (child(i) != nullptr && child(i)->m_index >= 0)
            --child(i)->m_index;
    }
}

void QvNodeClassW::deleteChildTags(const char16_t *name)
{
    if (name == nullptr)
        return;
    // Runs from the last child to the first, because a removal shifts only the children behind it,
    // which have been visited already.
    for (uint32_t i = childCount(); i-- > 0;) {
        QvNodeClassW *node = child(i);
        if (node != nullptr && node->m_type == NodeType::Tag &&
            node->tagPayload()->name != nullptr && sameText(*node->tagPayload()->name, name))
            deleteChild(node);
    }
}

// Looks at direct children only and returns the first match. Null slots, text nodes and tags
// without a name are passed over.
QvNodeClassW *QvNodeClassW::findChildTag(const char16_t *name, int flags) const
{
    if (name == nullptr)
        return nullptr;
    const std::u16string_view wanted(name);
    for (uint32_t i = 0; i < childCount(); ++i) {
        QvNodeClassW *node = child(i);
        if (node == nullptr || node->m_type != NodeType::Tag || node->tagPayload()->name == nullptr)
            continue;
        const StrStoreW &tagName = *node->tagPayload()->name;
        if ((flags & kExact) ? sameText(tagName, wanted) : sameTextNoCase(tagName, wanted))
            return node;
    }
    return nullptr;
}

QvNodeAttributeStoreW *QvNodeClassW::findAttribute(const StrStoreW &name, int flags) const
{
    return findAttribute(name.view(), flags);
}

QvNodeAttributeStoreW *QvNodeClassW::findAttribute(std::u16string_view name, int flags) const
{
    if (m_type != NodeType::Tag)
        return nullptr;
    // Here kExact has nothing to do with case, as the comparison is always case-sensitive. Without
    // it the search starts at the tag name, so looking for "item" in an item tag returns attribute
    // 0.
    for (uint32_t i = (flags & kExact) ? 1 : 0; i < attributeCount(); ++i) {
        QvNodeAttributeStoreW *attribute = tagPayload()->attributes.getAt(i);
        if (attribute != nullptr && sameText(*attribute, name))
            return attribute;
    }
    return nullptr;
}

QvNodeAttributeStoreW *QvNodeClassW::findAttributeNoCase(const StrStoreW &name, int flags) const
{
    if (m_type != NodeType::Tag)
        return nullptr;
    for (uint32_t i = (flags & kExact) ? 1 : 0; i < attributeCount(); ++i) {
        QvNodeAttributeStoreW *attribute = tagPayload()->attributes.getAt(i);
        if (attribute == nullptr || !sameTextNoCase(*attribute, name.view()))
            continue;
        // The first attribute of that name decides: if it is blank the result is null, even when a
        // later one of the same name has text.
        if (flags & kNonBlank) {
            const StrStoreW *value = attribute->getValue();
            return value != nullptr && hasNonWhitespace(*value) ? attribute : nullptr;
        }
        return attribute;
    }
    return nullptr;
}

const StrStoreW *QvNodeClassW::getAttributeValue(const char16_t *name, int nameLength) const
{
    if (m_type != NodeType::Tag || name == nullptr)
        return nullptr;
    // A negative length means the name ends at its terminator. Otherwise just nameLength
    // characters are used, and no terminator is needed.
    const std::u16string_view wanted(name, nameLength < 0 ? textLength(name)
                                                          : static_cast<size_t>(nameLength));
    for (uint32_t i = 1; i < attributeCount(); ++i) {
        QvNodeAttributeStoreW *attribute = tagPayload()->attributes.getAt(i);
        if (attribute != nullptr && sameText(*attribute, wanted))
            return attribute->getValue();
    }
    return nullptr;
}

const char16_t *QvNodeClassW::findAttributeValue(const char16_t *name, int flags) const
{
    if (name == nullptr)
        return nullptr;
    const StrStoreW wanted(name);
    // The flags are masked for each search, so kNonBlank counts only together with kNoCase. The
    // pointer returned at the end belongs to the attribute and ends with its value.
    QvNodeAttributeStoreW *attribute =
        (flags & kNoCase) ? findAttributeNoCase(wanted, flags & (kExact | kNonBlank))
                          : findAttribute(wanted, flags & kExact);
    if (attribute == nullptr)
        return nullptr;
    const StrStoreW *value = attribute->getValue();
    if (value == nullptr)
        return nullptr;
    if ((flags & kDigitsOnly) && !StrStoreW::checkTokenSyntax(value->getString(), 2))
        return nullptr;
    return value->getString();
}

// -1 also stands for an attribute that is missing, has no value or is turned down by the flags, so
// it cannot be told from a parsed -1.
int QvNodeClassW::getAttributeInt(const char16_t *name, int flags) const
{
    const char16_t *value = findAttributeValue(name, flags);
    return value == nullptr ? -1 : StrStoreW::parseInt(value, nullptr);
}

// Returns 0 when nothing was changed, 1 when a value was replaced and 2 when an attribute was
// added. The search skips attribute 0, so the tag name is never given a value here.
int QvNodeClassW::setAttributeValue(const char16_t *name, const char16_t *value, int flags)
{
    if (name == nullptr)
        return 0;
    QvNodeAttributeStoreW *attribute = findAttribute(std::u16string_view(name), kExact);
    if (attribute == nullptr) {
        if (!(flags & kAddMissing))
            return 0;
        addAttribute(name, kNameWide, value, kAttrDecoded);
        return 2;
    }
    // m_rawIsFinal must be reset along with the raw record, or getValue would return the missing
    // raw value instead of the new text. A null value becomes an empty text here, while an
    // attribute added above gets no value at all.
    attribute->m_rawValue.reset();
    attribute->m_rawIsFinal = false;
    attribute->m_decodedValue = std::make_unique<StrStoreW>(value != nullptr ? value : u"");
    attribute->m_noValue = false;
    return 1;
}

// Returns -2 when there is no attribute at index, otherwise 0. An unknown kind also returns 0 and
// leaves out as it was. The index is not used for kTagName.
int QvNodeClassW::getNameText(StrStoreW &out, int kind, uint32_t index, int flags) const
{
    if (kind == kTagName) {
        if (m_type == NodeType::Tag && tagPayload()->name != nullptr)
            out.assignFrom(*tagPayload()->name);
        else
            out.setStringAndStringLength(u"", 0);
        return 0;
    }
    if (kind != kAttributeName && kind != kAttributeValue)
        return 0;
    QvNodeAttributeStoreW *attribute =
        m_type == NodeType::Tag ? tagPayload()->attributes.getAt(index) : nullptr;
    if (attribute == nullptr)
        return -2;
    if (kind == kAttributeName) {
        out.assignFrom(*attribute);
        return 0;
    }
    const StrStoreW *value = attribute->getValue();
    StrStoreW escaped;
    // Escaping comes before the line breaks are replaced, since the references put in for them
    // contain an ampersand that must stay as it is. A missing value is written as an empty text.
    StrStoreW::escapeHtmlChars(escaped, value != nullptr ? value->getString() : u"", nullptr, 10);
    // Line breaks as references: the reader makes a line break inside quotes a space.
    escaped.replaceAll(u"\r", u"&#13;", true, false);
    escaped.replaceAll(u"\n", u"&#10;", true, false);
    out.setStringAndStringLength(u"", 0);
    if (flags & kInQuotes)
        out.appendChar(u'"');
    out.append(escaped);
    if (flags & kInQuotes)
        out.appendChar(u'"');
    return 0;
}

// Reports the stored flag, so an attribute with an empty value gives false, and so does an index
// without an attribute.
bool QvNodeClassW::attributeHasNoValue(uint32_t index) const
{
    const QvNodeAttributeStoreW *attribute =
        m_type == NodeType::Tag ? tagPayload()->attributes.getAt(index) : nullptr;
    return attribute != nullptr && attribute->m_noValue;
}

QvNodeClassW &QvNodeClassW::operator=(const QvNodeClassW &source)
{
    if (this == &source)
        return *this;
    // This runs before source is read, so source must not be a node below this one. It also leaves
    // the target without parent and index, which are not copied.
    clear(kClearAll);
    for (uint32_t i = 0; i < source.childCount(); ++i) {
        const QvNodeClassW *sourceChild = source.child(i);
        if (sourceChild == nullptr)
            continue;
        // The copy constructor comes back to this operator, so the whole subtree is copied, one
        // level of recursion per level of the tree. Null slots are left out, so later children can
        // get lower indexes than in source.
        auto copy = std::make_unique<QvNodeClassW>(*sourceChild);
        appendChild(copy.release());
    }
    if (source.m_errors)
        m_errors = std::make_unique<ErrorStoreW>(*source.m_errors);
    m_flags = source.m_flags;
    // Makes an empty payload of the right type, which the branches below fill. Attributes go
    // through appendAttribute in order, which sets the copy's own name pointer rather than one
    // into source.
    setType(source.m_type);
    if (source.m_type == NodeType::Tag) {
        for (uint32_t i = 0; i < source.attributeCount(); ++i) {
            if (const QvNodeAttributeStoreW *attribute = source.attribute(i))
                appendAttribute(std::make_unique<QvNodeAttributeStoreW>(*attribute));
        }
    } else if (source.m_type == NodeType::MultiLineText) {
        textMultiPayload()->lines = source.textMultiPayload()->lines;
    } else if (source.m_type == NodeType::OneLineText) {
        textOnePayload()->text.assignFrom(source.textOnePayload()->text);
    }
    return *this;
}

// The store is made with the first report, so nodes without errors carry only a null pointer, and
// errors() must be checked for null.
void QvNodeClassW::addError(int32_t code, const char16_t *message)
{
    if (!m_errors)
        m_errors = std::make_unique<ErrorStoreW>();
    m_errors->appendError(code, message);
}

void QvNodeClassW::addErrors(const ErrorStoreW &other)
{
    if (!m_errors)
        m_errors = std::make_unique<ErrorStoreW>();
    m_errors->appendErrorStore(other);
}

bool hasNonWhitespace(const StrStoreW &text)
{
    for (char16_t c : text.view()) {
        if (!isSpaceChar(c))
            return true;
    }
    return false;
}

// An empty text gives false here and in hasNonWhitespace, so the two are not opposites.
bool isAllWhitespace(const StrStoreW &text)
{
    return !text.isEmpty() && !hasNonWhitespace(text);
}
