/*
 * Checks a tree node that holds a tag with attributes or some form of text, along with its
 * children and errors. In a tag node the first attribute added is the tag name, so ordinary
 * attributes start at index 1. A value can exist as raw text, as decoded text or as both, and
 * reading it can create the decoded form, so several cases look at the state before and after a
 * read. Later cases cover child indexes, deep copies, the joining of errors and the cutting of
 * text into lines.
 */
#include "foundation/qvnodeclassw.h"
#include "nodetree_testutil.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

// A tag node a with the attribute v holding a raw value.
QvNodeClassW tagWithRawValue(const char16_t *raw)
{
    // The order matters: a takes index 0 as the tag name, which puts v at index 1, where the tests
    // look for it. With flags 0 the value is stored undecoded.
    QvNodeClassW node;
    node.addAttribute(u"a", QvNodeClassW::kNameWide, nullptr, 0);
    node.addAttribute(u"v", QvNodeClassW::kNameWide, raw, 0);
    return node;
}

} // namespace

TEST(QvNodeAttribute, RawValueWithReferenceDecodesOnceAndKeepsRaw)
{
    QvNodeClassW node = tagWithRawValue(u"a&amp;b");
    QvNodeAttributeStoreW *attribute = node.attribute(1);
    const StrStoreW *first = attribute->getValue();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(u8(first->view()), "a&b");
    // The second read returns the same object, so the decoded text is kept and not made again. The
    // raw text stays beside it.
    EXPECT_EQ(attribute->getValue(), first);
    EXPECT_EQ(u8(attribute->rawValue()->view()), "a&amp;b");
    EXPECT_FALSE(attribute->isRawFinal());
}

TEST(QvNodeAttribute, RawValueWithoutReferenceBecomesFinal)
{
    QvNodeClassW node = tagWithRawValue(u"plain");
    QvNodeAttributeStoreW *attribute = node.attribute(1);
    // Without a reference there is nothing to decode: the raw text itself serves as the value and
    // no second string is made.
    EXPECT_EQ(attribute->getValue(), attribute->rawValue());
    EXPECT_TRUE(attribute->isRawFinal());
    EXPECT_EQ(attribute->decodedValue(), nullptr);
}

TEST(QvNodeAttribute, CopyValueGivesWhatGetValueGivesWithoutKeepingADecodedCopy)
{
    struct Case { const char *what; const char16_t *raw; bool readFirst; };
    const Case cases[] = {
        {"plain", u"plain", false},
        {"plain, read before", u"plain", true},
        {"references", u"a&amp;b&lt;", false},
        {"references, read before", u"a&amp;b&lt;", true},
        {"unknown reference", u"a&bogus;", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QvNodeClassW node = tagWithRawValue(c.raw);
        // A second node supplies the expected text, because calling getValue() on the tested one
        // would store a decoded form and disturb the check.
        QvNodeClassW expected = tagWithRawValue(c.raw);
        QvNodeAttributeStoreW *attribute = node.attribute(1);
        if (c.readFirst)
            (void)attribute->getValue();
        const bool decodedBefore = attribute->decodedValue() != nullptr;
        const std::unique_ptr<StrStoreW> copy = attribute->copyValue();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(u8(copy->view()), u8(expected.attribute(1)->getValue()->view()));
        // copyValue() must neither leave a decoded form behind nor drop one that was there.
        EXPECT_EQ(attribute->decodedValue() != nullptr, decodedBefore);
        // Comes after the check above because getValue() may store the decoded form. The copy
        // belongs to the caller and must be an object of its own.
        EXPECT_NE(copy.get(), attribute->getValue());
    }
}

TEST(QvNodeAttribute, NoValueAndDecodedForms)
{
    QvNodeClassW node;
    node.addAttribute(u"t", QvNodeClassW::kNameWide, nullptr, 0);
    node.addAttribute(u"checked", QvNodeClassW::kNameWide, nullptr, 0);
    const StrStoreW value(u"x&amp;y");
    // The value is passed as the address of a StrStoreW, which kAttrFromStrStore announces; the
    // other calls pass characters.
    node.addAttribute(u"d", QvNodeClassW::kNameWide, &value,
                      QvNodeClassW::kAttrDecoded | QvNodeClassW::kAttrFromStrStore);
    EXPECT_TRUE(node.isTag());
    EXPECT_EQ(node.tagName(), node.attribute(0));
    EXPECT_TRUE(node.attributeHasNoValue(0));
    EXPECT_TRUE(node.attributeHasNoValue(1));
    EXPECT_EQ(node.attribute(1)->getValue(), nullptr);
    EXPECT_FALSE(node.attributeHasNoValue(2));
    // Index 7 does not exist and also gives false, so false alone does not prove that there is a
    // value.
    EXPECT_FALSE(node.attributeHasNoValue(7));
    // A decoded value is plain text: it is never decoded again.
    EXPECT_EQ(u8(node.attribute(2)->getValue()->view()), "x&amp;y");
    EXPECT_EQ(node.attribute(1)->copyValue(), nullptr);
    EXPECT_EQ(u8(node.attribute(2)->copyValue()->view()), "x&amp;y");
}

TEST(QvNodeClassW, FindAttributeSkipsTagNameOnlyWithFlag1)
{
    QvNodeClassW node = tagWithRawValue(u"1");
    const StrStoreW own(u"a");
    EXPECT_EQ(node.findAttribute(own, 0), node.attribute(0));
    // The name a exists only as the tag name. With this flag the search leaves it out and finds
    // nothing.
    EXPECT_EQ(node.findAttribute(own, QvNodeClassW::kExact), nullptr);
    EXPECT_EQ(node.findAttribute(StrStoreW(u"V"), 0), nullptr);
    EXPECT_EQ(node.findAttributeNoCase(StrStoreW(u"V"), 0), node.attribute(1));
    QvNodeClassW text;
    text.setType(QvNodeClassW::NodeType::OneLineText);
    // A node that is not a tag has no attributes to search, so the result is null.
    EXPECT_EQ(text.findAttribute(own, 0), nullptr);
}

TEST(QvNodeClassW, FindAttributeNoCaseNonBlankStopsAtFirstMatch)
{
    QvNodeClassW node;
    node.addAttribute(u"t", QvNodeClassW::kNameWide, nullptr, 0);
    node.addAttribute(u"Name", QvNodeClassW::kNameWide, u" \t", 0);
    node.addAttribute(u"name", QvNodeClassW::kNameWide, u"x", 0);
    // The first match, Name, holds only blanks. The search ends there with null and does not go on
    // to name, which has a usable value.
    EXPECT_EQ(node.findAttributeNoCase(StrStoreW(u"NAME"), QvNodeClassW::kNonBlank), nullptr);
    EXPECT_EQ(node.findAttributeNoCase(StrStoreW(u"NAME"), 0), node.attribute(1));
    EXPECT_EQ(node.findAttributeValue(u"NAME", QvNodeClassW::kNoCase | QvNodeClassW::kNonBlank),
              nullptr);
}

TEST(QvNodeClassW, AttributeValuesAsTextAndNumbers)
{
    QvNodeClassW node;
    node.addAttribute(u"t", QvNodeClassW::kNameWide, nullptr, 0);
    node.addAttribute(u"n", QvNodeClassW::kNameWide, u"12ab", 0);
    node.addAttribute(u"m", QvNodeClassW::kNameWide, u"  -42", 0);
    node.addAttribute(u"big", QvNodeClassW::kNameWide, u"99999999999", 0);
    node.addAttribute(u"d", QvNodeClassW::kNameWide, u"0042", 0);
    node.addAttribute(u"flag", QvNodeClassW::kNameWide, nullptr, 0);

    // -1 stands for a missing attribute and, as for flag below, for one without a value, so a
    // caller cannot tell either from a stored -1.
    EXPECT_EQ(node.getAttributeInt(u"missing", 0), -1);
    // Leading digits are used and the rest is ignored.
    EXPECT_EQ(node.getAttributeInt(u"n", 0), 12);
    EXPECT_EQ(node.getAttributeInt(u"m", 0), -42);
    // A number too large for int is clamped, not wrapped.
    EXPECT_EQ(node.getAttributeInt(u"big", 0), INT_MAX);
    EXPECT_EQ(node.getAttributeInt(u"flag", 0), -1);
    // The letters in 12ab rule the value out here, although getAttributeInt accepts its leading
    // digits.
    EXPECT_EQ(node.findAttributeValue(u"n", QvNodeClassW::kDigitsOnly), nullptr);
    ASSERT_NE(node.findAttributeValue(u"d", QvNodeClassW::kDigitsOnly), nullptr);
    EXPECT_EQ(u8(node.findAttributeValue(u"d", QvNodeClassW::kDigitsOnly)), "0042");
    EXPECT_EQ(node.getAttributeInt(u"N", QvNodeClassW::kNoCase), 12);
    EXPECT_EQ(node.getAttributeInt(u"N", 0), -1);

    // The second argument limits the name to one character, so nX is looked up as n.
    const StrStoreW *value = node.getAttributeValue(u"nX", 1);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(u8(value->view()), "12ab");
    EXPECT_EQ(node.getAttributeValue(u"t", 1), nullptr); // the tag name is not an attribute
    EXPECT_EQ(node.getAttributeValue(u"flag", -1), nullptr);
}

TEST(QvNodeClassW, SetAttributeValue)
{
    QvNodeClassW node = tagWithRawValue(u"a&amp;b");
    // The result is 1 for a changed attribute, 0 when it is missing and nothing was done, and 2
    // when it was added.
    EXPECT_EQ(node.setAttributeValue(u"v", u"x&y", 0), 1);
    QvNodeAttributeStoreW *attribute = node.attribute(1);
    // The old raw text must go, or it would contradict the new value. The new text is taken as
    // already decoded, so x&y is kept as it is.
    EXPECT_EQ(attribute->rawValue(), nullptr);
    EXPECT_FALSE(attribute->isRawFinal());
    EXPECT_EQ(u8(attribute->getValue()->view()), "x&y");

    EXPECT_EQ(node.setAttributeValue(u"w", u"1", 0), 0);
    EXPECT_EQ(node.attributeCount(), 2u);
    EXPECT_EQ(node.setAttributeValue(u"w", u"2&amp;", QvNodeClassW::kAddMissing), 2);
    ASSERT_EQ(node.attributeCount(), 3u);
    EXPECT_EQ(u8(node.attribute(2)->view()), "w");
    EXPECT_EQ(u8(node.attribute(2)->getValue()->view()), "2&amp;");
    // The tag name is never changed as an attribute.
    EXPECT_EQ(node.setAttributeValue(u"a", u"z", QvNodeClassW::kAddMissing), 2);
    EXPECT_EQ(node.attributeCount(), 4u);
}

TEST(QvNodeClassW, GetNameText)
{
    QvNodeClassW node;
    node.addAttribute(u"tag", QvNodeClassW::kNameWide, nullptr, 0);
    node.addAttribute(u"v", QvNodeClassW::kNameWide, u"a\"b<c>&amp;d", 0);
    node.addAttribute(u"flag", QvNodeClassW::kNameWide, nullptr, 0);
    node.addAttribute(u"lines", QvNodeClassW::kNameWide, u"1\r\n2", QvNodeClassW::kAttrDecoded);
    StrStoreW out(u"old");
    EXPECT_EQ(node.getNameText(out, QvNodeClassW::kTagName, 0, 0), 0);
    EXPECT_EQ(u8(out.view()), "tag");
    EXPECT_EQ(node.getNameText(out, QvNodeClassW::kAttributeName, 1, 0), 0);
    EXPECT_EQ(u8(out.view()), "v");
    EXPECT_EQ(node.getNameText(out, QvNodeClassW::kAttributeValue, 1, 0), 0);
    // The quote and the opening bracket are escaped and the closing bracket is not. The reference
    // in the raw text passes through without its ampersand being escaped again.
    EXPECT_EQ(u8(out.view()), "a&quot;b&lt;c>&amp;d");
    EXPECT_EQ(node.getNameText(out, QvNodeClassW::kAttributeValue, 1, QvNodeClassW::kInQuotes), 0);
    EXPECT_EQ(u8(out.view()), "\"a&quot;b&lt;c>&amp;d\"");
    // An attribute without a value is no error: the result is 0 and the output is emptied. Index 4
    // below is past the last attribute and gives -2.
    EXPECT_EQ(node.getNameText(out, QvNodeClassW::kAttributeValue, 2, 0), 0);
    EXPECT_EQ(u8(out.view()), "");
    // A line break inside quotes would read back as a space.
    EXPECT_EQ(node.getNameText(out, QvNodeClassW::kAttributeValue, 3, 0), 0);
    EXPECT_EQ(u8(out.view()), "1&#13;&#10;2");
    EXPECT_EQ(node.getNameText(out, QvNodeClassW::kAttributeName, 4, 0), -2);
    EXPECT_EQ(node.getNameText(out, QvNodeClassW::kAttributeValue, 4, 0), -2);

    QvNodeClassW text;
    // Asking a node without a tag for its tag name succeeds with empty text, while asking for an
    // attribute name fails.
    EXPECT_EQ(text.getNameText(out, QvNodeClassW::kTagName, 0, 0), 0);
    EXPECT_EQ(u8(out.view()), "");
    EXPECT_EQ(text.getNameText(out, QvNodeClassW::kAttributeName, 0, 0), -2);
}

TEST(QvNodeClassW, ChildrenKeepTheirIndexes)
{
    QvNodeClassW root;
    root.addAttribute(u"r", QvNodeClassW::kNameWide, nullptr, 0);
    QvNodeClassW *first = root.addChildTag(u"a", 0);
    QvNodeClassW *second = root.addChildTag(u"b", 0);
    QvNodeClassW *third = root.addChildTag(u"c", 0);
    QvNodeClassW *fourth = root.addChildTag(u"d", 0);
    EXPECT_EQ(second->parent(), &root);
    EXPECT_EQ(fourth->index(), 3);
    // The later children move up and their stored indexes must follow: third goes from 2 to 1 and
    // fourth from 3 to 2.
    root.deleteChild(second);
    ASSERT_EQ(root.childCount(), 3u);
    EXPECT_EQ(first->index(), 0);
    EXPECT_EQ(third->index(), 1);
    EXPECT_EQ(fourth->index(), 2);
    EXPECT_EQ(root.indexOfChild(fourth), 2);
    QvNodeClassW stranger;
    EXPECT_EQ(root.indexOfChild(&stranger), -1);
    // A node that is not a child is ignored. This one is on the stack, so deleting it would be
    // fatal.
    root.deleteChild(&stranger);
    EXPECT_EQ(root.childCount(), 3u);
}

TEST(QvNodeClassW, ChildTagsByName)
{
    QvNodeClassW root;
    QvNodeClassW *target = root.addChildTag(u"Target", 0);
    root.addChildTag(nullptr, 0)->setType(QvNodeClassW::NodeType::OneLineText);
    EXPECT_EQ(root.findChildTag(u"target", 0), target);
    // For child tags this flag makes the name comparison case-sensitive; without it, target finds
    // Target.
    EXPECT_EQ(root.findChildTag(u"target", QvNodeClassW::kExact), nullptr);
    EXPECT_EQ(root.findChildTag(nullptr, QvNodeClassW::kExact), nullptr);
    // With the flag an existing child of that name is returned instead of a new one. With 0, as in
    // the next call, a second Target is added.
    EXPECT_EQ(root.addChildTag(u"Target", QvNodeClassW::kExact), target);
    QvNodeClassW *another = root.addChildTag(u"Target", 0);
    EXPECT_NE(another, target);
    root.addChildTag(u"Other", 0);
    EXPECT_EQ(root.childCount(), 4u);
    // Removes both children named Target. The text node and Other stay and are numbered afresh
    // from 0.
    root.deleteChildTags(u"Target");
    ASSERT_EQ(root.childCount(), 2u);
    EXPECT_EQ(root.child(0)->type(), QvNodeClassW::NodeType::OneLineText);
    EXPECT_EQ(tagName(*root.child(1)), "Other");
    EXPECT_EQ(root.child(1)->index(), 1);
}

TEST(QvNodeClassW, RemovingAnAttributeKeepsTagName)
{
    QvNodeClassW node = tagWithRawValue(u"1");
    EXPECT_EQ(node.findAttribute(StrStoreW(u"a"), QvNodeClassW::kExact), nullptr);
    QvNodeAttributeStoreW *found = node.findAttribute(StrStoreW(u"v"), QvNodeClassW::kExact);
    // Works directly on the attribute list, so the pointer found must not be used afterwards.
    EXPECT_TRUE(node.attributes()->removePointer(found));
    EXPECT_EQ(node.attributeCount(), 1u);
    EXPECT_EQ(node.tagName(), node.attribute(0));
}

TEST(QvNodeClassW, SetTypeAndClear)
{
    QvNodeClassW root;
    QvNodeClassW *child = root.addChildTag(u"c", 0);
    child->addChildTag(u"grand", 0);
    child->setFlags(QvNodeClassW::kKeepLayout);
    child->addError(1, u"x");
    child->clear(0);
    EXPECT_EQ(child->type(), QvNodeClassW::NodeType::None);
    EXPECT_EQ(child->flags(), 0u);
    EXPECT_EQ(child->childCount(), 0u);
    EXPECT_EQ(child->errors(), nullptr);
    EXPECT_EQ(child->parent(), &root); // flag 2 keeps the place in the tree
    child->clear(QvNodeClassW::kClearAll);
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_EQ(child->index(), -1);

    QvNodeClassW node;
    // Setting the type creates the storage that goes with it, here the lines. Changing to Tag
    // below drops them again.
    node.setType(QvNodeClassW::NodeType::MultiLineText);
    ASSERT_NE(node.lines(), nullptr);
    EXPECT_EQ(node.text(), nullptr);
    node.setType(QvNodeClassW::NodeType::Tag);
    EXPECT_TRUE(node.isTag());
    EXPECT_EQ(node.lines(), nullptr);
    EXPECT_EQ(node.attributeCount(), 0u);
}

TEST(QvNodeClassW, DeepCopyIsIndependent)
{
    QvNodeClassW source;
    source.addAttribute(u"r", QvNodeClassW::kNameWide, nullptr, 0);
    source.addAttribute(u"v", QvNodeClassW::kNameWide, u"a&amp;b", 0);
    source.addAttribute(u"f", QvNodeClassW::kNameWide, nullptr, 0);
    source.setFlags(QvNodeClassW::kKeepLayout);
    (void)source.attribute(1)->getValue();
    QvNodeClassW *text = source.addChildTag(nullptr, 0);
    text->setType(QvNodeClassW::NodeType::MultiLineText);
    text->lines()->addText(u"one\ntwo", true);
    text->setFlags(QvNodeClassW::kComment);
    QvNodeClassW *leaf = source.addChildTag(u"leaf", 0);
    leaf->addError(5, u"bad");

    QvNodeClassW copy;
    // This child must disappear: assignment replaces the children, so the copy ends up with two
    // and not three.
    copy.addChildTag(u"old", 0);
    copy = source;
    copy = copy; // self-assignment changes nothing
    EXPECT_EQ(copy.flags(), QvNodeClassW::kKeepLayout);
    ASSERT_EQ(copy.attributeCount(), 3u);
    // The tag name must refer to the copy's own attribute, not to the one in the source.
    EXPECT_EQ(copy.tagName(), copy.attribute(0));
    EXPECT_EQ(u8(copy.attribute(1)->rawValue()->view()), "a&amp;b");
    // Present because the source was read before the assignment; the copy takes over both forms.
    EXPECT_EQ(u8(copy.attribute(1)->decodedValue()->view()), "a&b");
    EXPECT_TRUE(copy.attributeHasNoValue(2));
    ASSERT_EQ(copy.childCount(), 2u);
    EXPECT_EQ(copy.child(0)->parent(), &copy);
    EXPECT_EQ(copy.child(1)->index(), 1);
    EXPECT_EQ(copy.child(0)->flags(), QvNodeClassW::kComment);
    EXPECT_EQ(textOf(*copy.child(0)), "one\ntwo");
    EXPECT_EQ(errorMessage(*copy.child(1)), "bad");

    // Changes the source after copying. If the two trees shared lines or attributes, the change
    // would show in the copy.
    source.child(0)->lines()->addText(u"more", false);
    source.setAttributeValue(u"v", u"changed", 0);
    EXPECT_EQ(textOf(*copy.child(0)), "one\ntwo");
    EXPECT_EQ(u8(copy.attribute(1)->getValue()->view()), "a&b");
}

TEST(QvNodeClassW, ErrorsAreJoined)
{
    QvNodeClassW node;
    node.addError(11, u"first");
    node.addError(22, u"second");
    ASSERT_NE(node.errors(), nullptr);
    EXPECT_EQ(node.errors()->getCode(), 22);
    // A new error takes over the code, and the earlier code 11 moves into the text in front of its
    // message. Adding a whole error store below does the same with 22.
    EXPECT_EQ(errorMessage(node), "11: first; second");
    ErrorStoreW other;
    other.setError(33, u"third");
    node.addErrors(other);
    EXPECT_EQ(node.errors()->getCode(), 33);
    EXPECT_EQ(errorMessage(node), "22: 11: first; second; third");
}

TEST(QvNodeClassW, WhitespaceTests)
{
    // Empty text is neither: it has no other characters, but it does not count as all whitespace.
    EXPECT_FALSE(hasNonWhitespace(StrStoreW(u"")));
    EXPECT_FALSE(isAllWhitespace(StrStoreW(u"")));
    // The ideographic space U+3000 counts as whitespace, while the no-break space U+00A0 in the
    // next check does not.
    EXPECT_TRUE(isAllWhitespace(StrStoreW(u" \t\r\n\u3000")));
    EXPECT_TRUE(hasNonWhitespace(StrStoreW(u" \u00a0")));
    EXPECT_FALSE(isAllWhitespace(StrStoreW(u" x")));
}

TEST(QvNodeTextLines, AddTextCutsAtLineEnds)
{
    struct Case
    {
        std::u16string_view first;
        bool firstOpen;
        std::u16string_view second;
        const char *joined;
        uint32_t lines;
    };
    // Both \r\n and \n\r are one line end, and \r before \r\n is one of its own. Adding empty text
    // gives one empty line, so a, b, c and the empty line make 4. A line end at the end of the
    // text does not begin another line: \n and then \n\n make 3.
    const Case cases[] = {
        {u"a\r\nb\n\rc", false, u"", "a\nb\nc\n\n", 4},
        {u"a\r\r\nb", false, u"", "a\n\nb\n\n", 4},
        {u"abc", true, u"def", "abcdef\n", 1},
        {u"x\n", true, u"y", "xy\n", 1}, // only keepOpen decides
        {u"\n", false, u"\n\n", "\n\n\n", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(u8(c.first));
        QvNodeTextLines lines;
        // An open last line is continued by the next call, so abc and def become one line.
        lines.addText(c.first, c.firstOpen);
        lines.addText(c.second, false);
        EXPECT_EQ(u8(lines.joined()), c.joined);
        EXPECT_EQ(lines.size(), c.lines);
    }
}
