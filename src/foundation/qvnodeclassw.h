#pragma once

#include "foundation/errorstorew.h"
#include "foundation/qvnodeblockpool.h"
#include "foundation/pointerarraymanagert.h"
#include "foundation/strstoreexw.h"
#include "foundation/strstorew.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// Lines of text whose last line may be open: text added next continues it.
// Holds the lines of a multi-line text node and the writer's output, as one
// text with the lines joined by LF (no line holds a line break), so the many
// short texts of a large file cost no further allocation.
class QvNodeTextLines
{
public:
    uint32_t size() const { return m_lineCount; }
    bool empty() const { return m_lineCount == 0; }
    bool isLastLineOpen() const { return m_lastLineOpen; }
    // The lines joined by LF, without a line end after the last.
    std::u16string_view text() const { return m_text; }
    // Walks the lines from the first; for tests and short texts.
    std::u16string_view line(uint32_t index) const;
    // Calls visit(line, index) for each line in order.
    template <class Visit> void forEachLine(Visit &&visit) const
    {
        const std::u16string_view text = m_text;
        size_t start = 0;
        for (uint32_t i = 0; i < m_lineCount; ++i) {
            size_t end = text.find(u'\n', start);
            if (end == std::u16string_view::npos)
                end = text.size();
            visit(text.substr(start, end - start), i);
            start = end + 1;
        }
    }

    // Cuts the text at its line ends (CR, LF, CR LF, LF CR): the first piece
    // continues an open last line, every further piece starts a new line, and a
    // final line end starts no extra piece. The last line then stays open
    // exactly when keepOpen is set.
    void addText(std::u16string_view text, bool keepOpen);
    // Closes an open last line; a closed one stays as it is.
    void closeLastLine() { m_lastLineOpen = false; }
    void clear();
    // Every line followed by lineEnd, except an open last line.
    std::u16string joined(std::u16string_view lineEnd = u"\n") const;

private:
    std::u16string m_text;
    uint32_t m_lineCount = 0;
    bool m_lastLineOpen = false;
};

class QvNodeClassW;

// An attribute of a tag node: the text is its name. A value read from a file
// is kept raw and decoded on its first read.
class QvNodeAttributeStoreW : public StrStoreExW
{
    QV_NODE_POOLED(QvNodeAttributeStoreW)

public:
    QvNodeAttributeStoreW() = default;
    // The name copied at exact size.
    explicit QvNodeAttributeStoreW(const StrStoreExW &name) : StrStoreExW(name, kExactSize) {}
    QvNodeAttributeStoreW(std::u16string_view name, StringArena &arena) : StrStoreExW(name, arena)
    {
    }
    QvNodeAttributeStoreW(const QvNodeAttributeStoreW &source);
    QvNodeAttributeStoreW &operator=(const QvNodeAttributeStoreW &) = delete;

    // The value: raw when it holds no character reference, else a decoded copy
    // made once; null for an attribute without value.
    const StrStoreW *getValue();
    // The value getValue gives, as a string of the caller's own; null for an attribute
    // without value. A value not decoded yet is decoded into the copy and not kept, for a
    // reader that asks once.
    std::unique_ptr<StrStoreW> copyValue() const;

    const StrStoreW *decodedValue() const { return m_decodedValue.get(); }
    const StrStoreExW *rawValue() const { return m_rawValue ? &m_rawValue->text : nullptr; }
    bool isRawFinal() const { return m_rawIsFinal; }
    bool hasNoValue() const { return m_noValue; }

private:
    friend class QvNodeClassW;

    std::unique_ptr<StrStoreW> m_decodedValue;

public:
    // The raw value's record (pooled, as attributes are).
    struct RawValue
    {
        QV_NODE_POOLED(RawValue)

    public:
        RawValue() = default;
        RawValue(const StrStoreExW &source, StrStoreW::flags_t flags) : text(source, flags) {}
        RawValue(std::u16string_view source, StringArena &arena) : text(source, arena) {}
        StrStoreExW text;
    };

private:
    std::unique_ptr<RawValue> m_rawValue;
    bool m_rawIsFinal = false;
    bool m_noValue = false;
};

class FileStoreW;
class QvNodeReadCursor;
class QvNodeChildSink;

// A node of the tree of the system's own XML-like files: nothing yet, a text of
// one or several lines (possibly a comment or a CDATA section) or a tag with
// attributes and children.
class QvNodeClassW
{
    QV_NODE_POOLED(QvNodeClassW)

public:
    enum class NodeType : int32_t {
        None = 0,
        OneLineText = 1,
        MultiLineText = 2,
        Tag = 3,
        Skipped = 4, // text the reader passed over; deleted at once
    };

    // Node flags.
    static constexpr uint32_t kKeepLayout = 1;
    static constexpr uint32_t kComment = 2;
    static constexpr uint32_t kCData = 4;

    // Flags of clear.
    static constexpr int kClearContent = 2;
    static constexpr int kClearAll = 4;

    // Flags of addAttribute.
    static constexpr int kAttrNoValue = 1;
    static constexpr int kAttrFromStrStore = 2;
    static constexpr int kAttrFromStrStoreEx = 4;
    static constexpr int kAttrDecoded = 8;

    // Name kinds of addAttribute.
    static constexpr int kNameWide = 0;
    static constexpr int kNameStrStoreEx = 1;
    static constexpr int kNameStrStore = 2;

    // Lookup flags.
    static constexpr int kExact = 1;      // addChildTag: reuse; findChildTag: case-sensitive;
                                          // findAttribute*: skip the tag name
    static constexpr int kNoCase = 2;     // findAttributeValue
    static constexpr int kDigitsOnly = 4; // findAttributeValue
    static constexpr int kNonBlank = 8;   // findAttributeNoCase
    static constexpr int kAddMissing = 1; // setAttributeValue
    static constexpr int kInQuotes = 1;   // getNameText

    // Kinds of getNameText.
    static constexpr int kTagName = 1;
    static constexpr int kAttributeName = 2;
    static constexpr int kAttributeValue = 3;

    // Reader flags.
    static constexpr int kReadDocumentStart = 1;
    static constexpr int kReadToEnd = 2;
    static constexpr int kReadDropText = 4;
    // Elements nested deeper than this are refused, so a hostile file cannot
    // exhaust the stack.
    static constexpr int kMaxNestingDepth = 1000;

    // Writer flags.
    static constexpr int kWritePlainDeclaration = 1;
    static constexpr int kWritePendingDeclaration = 2;

    // The payload records hold their text in place: a tree read from a large
    // file has millions of them.
    struct QvNodeStuff_Text_One
    {
        QV_NODE_POOLED(QvNodeStuff_Text_One)

    public:
        QvNodeStuff_Text_One() = default;
        explicit QvNodeStuff_Text_One(const StrStoreExW &source)
            : text(source, StrStoreW::kExactSize)
        {
        }
        QvNodeStuff_Text_One(std::u16string_view source, StringArena &arena) : text(source, arena)
        {
        }
        StrStoreExW text;
    };
    struct QvNodeStuff_Text_Multi
    {
        QvNodeTextLines lines;
    };
    struct QvNodeStuff_Tag
    {
        PointerArrayManagerT<QvNodeAttributeStoreW> attributes;
        QvNodeAttributeStoreW *name = nullptr; // attribute 0
    };

    // The writer's state.
    struct QvNodeprintNodeTreeArgs
    {
        QvNodeTextLines *output = nullptr; // not owned
        int depth = 0;                     // -1: no indentation
        int flags = 0;
        StrStoreW indent;
        std::unique_ptr<StrStoreW> pendingDeclaration;
    };

    QvNodeClassW() = default;
    QvNodeClassW(const QvNodeClassW &source);
    QvNodeClassW &operator=(const QvNodeClassW &source);
    ~QvNodeClassW();

    NodeType type() const { return m_type; }
    bool isTag() const { return m_isTag; }
    uint32_t flags() const { return m_flags; }
    void setFlags(uint32_t flags) { m_flags = flags; }
    QvNodeClassW *parent() const { return m_parent; }
    int32_t index() const { return m_index; }
    ErrorStoreW *errors() const { return m_errors.get(); }

    // The children in order, null while there is none; a slot may be null.
    PointerArrayManagerT<QvNodeClassW> *children()
    {
        return m_children.getAllocated() ? &m_children : nullptr;
    }
    const PointerArrayManagerT<QvNodeClassW> *children() const
    {
        return m_children.getAllocated() ? &m_children : nullptr;
    }
    uint32_t childCount() const { return m_children.getCount(); }
    QvNodeClassW *child(uint32_t index) const { return m_children.getAt(index); }

    // Tag payload: attribute 0 is the tag name; null for a node that is no tag.
    // An attribute is removed by taking it out of this list (removePointer).
    PointerArrayManagerT<QvNodeAttributeStoreW> *attributes() const
    {
        return m_type == NodeType::Tag ? &tagPayload()->attributes : nullptr;
    }
    uint32_t attributeCount() const
    {
        return m_type == NodeType::Tag ? tagPayload()->attributes.getCount() : 0;
    }
    QvNodeAttributeStoreW *attribute(uint32_t index) const
    {
        return tagPayload()->attributes.getAt(index);
    }
    const QvNodeAttributeStoreW *tagName() const
    {
        return m_type == NodeType::Tag ? tagPayload()->name : nullptr;
    }

    // Text payloads.
    const StrStoreExW *text() const
    {
        return m_type == NodeType::OneLineText ? &textOnePayload()->text : nullptr;
    }
    StrStoreExW *text()
    {
        return m_type == NodeType::OneLineText ? &textOnePayload()->text : nullptr;
    }
    const QvNodeTextLines *lines() const
    {
        return m_type == NodeType::MultiLineText ? &textMultiPayload()->lines : nullptr;
    }
    QvNodeTextLines *lines()
    {
        return m_type == NodeType::MultiLineText ? &textMultiPayload()->lines : nullptr;
    }

    void setType(NodeType type);
    void clear(int flags);
    void addAttribute(const void *name, int nameKind, const void *value, int flags);
    QvNodeClassW *addChildTag(const char16_t *name, int flags);
    void appendChild(QvNodeClassW *node); // takes ownership
    int indexOfChild(QvNodeClassW *node);
    void deleteChild(QvNodeClassW *node);
    void deleteChildTags(const char16_t *name);
    QvNodeClassW *findChildTag(const char16_t *name, int flags) const;
    QvNodeAttributeStoreW *findAttribute(const StrStoreW &name, int flags) const;
    // The same without a string made for the name (lists write many attributes).
    QvNodeAttributeStoreW *findAttribute(std::u16string_view name, int flags) const;
    QvNodeAttributeStoreW *findAttributeNoCase(const StrStoreW &name, int flags) const;
    const StrStoreW *getAttributeValue(const char16_t *name, int nameLength) const;
    const char16_t *findAttributeValue(const char16_t *name, int flags) const;
    int getAttributeInt(const char16_t *name, int flags) const;
    int setAttributeValue(const char16_t *name, const char16_t *value, int flags);
    int getNameText(StrStoreW &out, int kind, uint32_t index, int flags) const;
    bool attributeHasNoValue(uint32_t index) const;
    void addError(int32_t code, const char16_t *message);
    void addErrors(const ErrorStoreW &other);

    // Reading (qvnodereader.cpp). Results: 0 a node was read, 1 an end tag
    // follows, 2 the end of the text was reached, negative an error.
    [[nodiscard]] int loadNodeTree(QvNodeReadCursor &cursor, int flags);
    [[nodiscard]] int loadNodeTreeAsChildren(QvNodeReadCursor &cursor, int flags);
    // As loadNodeTree, but each child of an element read at the top level (with kReadToEnd:
    // of each top-level element) goes to the sink as soon as it is read whole, so that a long
    // run of them is never held at once.
    [[nodiscard]] int loadNodeTree(QvNodeReadCursor &cursor, int flags, QvNodeChildSink &sink);
    // Reads the lines of a file from its read cursor, which is left where
    // reading stopped.
    [[nodiscard]] int loadNodeTree(FileStoreW &file, int flags);
    // Reads a whole text (lines cut at CR, LF, CR LF and LF CR).
    [[nodiscard]] int loadNodeTreeFromText(std::u16string_view text, int flags);
    // Reads a file with its encoding detected (FileStoreW::loadFileEx); -100
    // when it cannot be loaded.
    [[nodiscard]] int loadNodeTreeFromFile(const StrStoreW &path, int flags);

    // Writing (qvnodewriter.cpp).
    [[nodiscard]] int saveNodeTree(const StrStoreW &path, int codePage, int bom, int depth,
                                   int flags) const;
    // The tree as the writer lays it out, one entry per line.
    void writeNodeTree(QvNodeTextLines &output, int depth, int flags, int codePage) const;
    void printNodeTree(QvNodeprintNodeTreeArgs &args) const;
    void printNode(QvNodeprintNodeTreeArgs &args) const;
    static void makeIndent(QvNodeprintNodeTreeArgs &args);
    static const char16_t *getXmlDeclaration(int kind);
    bool allChildrenOneLineText() const;

private:
    // sink, when given, takes the children of the element this call reads.
    int readNode(QvNodeReadCursor &cursor, int flags, int depth, QvNodeChildSink *sink = nullptr);
    int readAsChildren(QvNodeReadCursor &cursor, int flags, int depth,
                       QvNodeChildSink *sink = nullptr);
    int readChildren(QvNodeReadCursor &cursor, int flags, int depth, QvNodeChildSink *sink);
    int readEndTag(QvNodeReadCursor &cursor);
    int readMarkedText(QvNodeReadCursor &cursor, std::u16string_view open,
                       std::u16string_view close, uint32_t flag);
    // Ends the payload; the type becomes None.
    void deletePayload() noexcept;
    // The reader's texts are cut from its arena.
    void setOneLineText(std::u16string_view text, StringArena &arena);
    QvNodeStuff_Text_One *textOnePayload() const
    {
        return m_type == NodeType::OneLineText ? m_payload.one.get() : nullptr;
    }
    QvNodeStuff_Text_Multi *textMultiPayload() const
    {
        return m_type == NodeType::MultiLineText
                   ? const_cast<QvNodeStuff_Text_Multi *>(&m_payload.multi)
                   : nullptr;
    }
    QvNodeStuff_Tag *tagPayload() const
    {
        return m_type == NodeType::Tag ? const_cast<QvNodeStuff_Tag *>(&m_payload.tag) : nullptr;
    }
    QvNodeAttributeStoreW *appendAttribute(std::unique_ptr<QvNodeAttributeStoreW> attribute);

    // The small members lead, so none of them leaves a gap: a tree read from a
    // large file has millions of nodes.
    NodeType m_type = NodeType::None;
    uint32_t m_flags = 0;
    int32_t m_index = -1;
    bool m_isTag = false;
    // Held in place, slots allocated with the first child.
    PointerArrayManagerT<QvNodeClassW> m_children;
    QvNodeClassW *m_parent = nullptr;
    // The payload of the type, the short ones held in place; m_type tells which
    // member lives (types None and Skipped: none), so no tag of its own costs
    // another 8 bytes per node. Made and ended only by setType,
    // setOneLineText and deletePayload.
    union Payload {
        Payload() {}
        ~Payload() {}
        std::unique_ptr<QvNodeStuff_Text_One> one;
        QvNodeStuff_Text_Multi multi;
        QvNodeStuff_Tag tag;
    } m_payload;
    std::unique_ptr<ErrorStoreW> m_errors;
};

// Takes the children of an element from the reader one at a time (QvNodeClassW::loadNodeTree
// with a sink).
class QvNodeChildSink
{
public:
    virtual ~QvNodeChildSink() = default;
    // child was read whole; parent holds its start tag and the children kept so far. Returns
    // the node to keep as parent's child, or null for one taken or dropped.
    virtual std::unique_ptr<QvNodeClassW> takeChild(const QvNodeClassW &parent,
                                                    std::unique_ptr<QvNodeClassW> child) = 0;
};

// The text holds a character that is not white space.
bool hasNonWhitespace(const StrStoreW &text);
// The text is not empty and every character is white space.
bool isAllWhitespace(const StrStoreW &text);
