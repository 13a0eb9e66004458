/*
 * Turns one configuration element into a finished inserter item and builds the texts its menu
 * entry shows. LoadFromTag looks each attribute up in a name table, applies the known ones to a
 * new item, settles the image, and then calls FinishItem before appending the item to the list.
 * FinishItem has to come after the attributes, since it decodes escapes and derives a missing
 * caption or hint from the other texts. The item holds its optional texts through owning pointers
 * that its destructor frees. menuCaption and menuHint only read the finished item, and
 * submenuLevels splits a path without needing an item.
 */
#include "model/ticlass.h"

#include "foundation/qvnodeclassw.h"

#include <memory>

namespace {

// A new value needs a row in kAttributeNames to be recognised and a case in applyAttribute to have
// an effect; the switch has no default branch.
enum class Attribute {
    Caption,
    Command,
    Flags,
    Hint,
    InsertText,
    Image,
    Menu,
    Submenu,
    ShiftPrependText,
    PrependEachLine,
    AppendEachLine,
    ShellExecute,
    ShellParams,
    ShellFlags,
};

struct AttributeName
{
    std::u16string_view name;
    Attribute attribute;
};

// Matched exactly and with case; other attributes are skipped.
constexpr AttributeName kAttributeNames[] = {
    {u"caption", Attribute::Caption},
    {u"command", Attribute::Command},
    {u"flags", Attribute::Flags},
    {u"hint", Attribute::Hint},
    {u"inserttext", Attribute::InsertText},
    {u"image", Attribute::Image},
    {u"menu", Attribute::Menu},
    {u"submenu", Attribute::Submenu},
    {u"shiftprependtext", Attribute::ShiftPrependText},
    {u"prependeachline", Attribute::PrependEachLine},
    {u"appendeachline", Attribute::AppendEachLine},
    {u"shellexecute", Attribute::ShellExecute},
    {u"shellparams", Attribute::ShellParams},
    {u"shellflags", Attribute::ShellFlags},
};

// The pointer returned leads into the static table, so it stays valid and is not to be freed; null
// means the name is unknown.
const Attribute *findAttribute(std::u16string_view name)
{
    for (const AttributeName &entry : kAttributeNames) {
        if (entry.name == name)
            return &entry.attribute;
    }
    return nullptr;
}

// A later attribute of the same name replaces the text of an earlier one.
void setText(StrStoreW *&field, const StrStoreW &value)
{
    if (field == nullptr)
        field = new StrStoreW(value);
    else
        field->assignFrom(value);
}

// The attribute's value becomes the field's own string; an attribute without value gives an
// empty text.
void takeText(StrStoreW *&field, const QvNodeAttributeStoreW &attribute)
{
    std::unique_ptr<StrStoreW> value = attribute.copyValue();
    if (value == nullptr)
        value = std::make_unique<StrStoreW>();
    // The old text is freed only once its replacement exists, so a repeated attribute neither
    // leaks nor leaves the field dangling.
    delete field;
    field = value.release();
}

// Lends the text instead of handing it over, with a shared empty text standing in for a missing
// value; callers copy or parse it.
const StrStoreW &valueOf(QvNodeAttributeStoreW &attribute)
{
    const StrStoreW *value = attribute.getValue();
    return value != nullptr ? *value : emptyStrStoreW();
}

int32_t numberOf(QvNodeAttributeStoreW &attribute)
{
    return StrStoreW::parseInt(valueOf(attribute).getString(), nullptr);
}

void deleteText(StrStoreW *&field)
{
    delete field;
    field = nullptr;
}

// Makes the extra part on first use, so a null extra tells FinishItem that no per-line or shell
// attribute was met, not even an empty one.
ticlass::tiextraclass &extraOf(ticlass &item)
{
    if (item.extra == nullptr)
        item.extra = new ticlass::tiextraclass();
    return *item.extra;
}

// Applies one attribute; returns whether it was an image attribute.
bool applyAttribute(ticlass &item, Attribute attribute, QvNodeAttributeStoreW &source,
                    int32_t &image)
{
    switch (attribute) {
    case Attribute::Caption:
        takeText(item.caption, source);
        break;
    case Attribute::Command:
        item.command = numberOf(source);
        break;
    case Attribute::Flags:
        item.flags = static_cast<uint32_t>(numberOf(source));
        // A value of 16 (0x10) becomes 18 (0x12), so code testing kKeepCase need not test
        // kAlwaysKeepCase too.
        if (item.flags & ticlass::kAlwaysKeepCase)
            item.flags |= ticlass::kKeepCase;
        break;
    case Attribute::Hint:
        takeText(item.hint, source);
        break;
    case Attribute::InsertText:
        takeText(item.inserttext, source);
        break;
    case Attribute::Image:
        // Kept outside the item until all attributes are read; with several image attributes the
        // last one counts.
        image = numberOf(source);
        return true;
    case Attribute::Menu:
        takeText(item.menu, source);
        break;
    case Attribute::Submenu:
        takeText(item.submenu, source);
        break;
    case Attribute::ShiftPrependText:
        // Empty text is stored as null, so an empty value also removes what an earlier attribute
        // of this name set.
        if (valueOf(source).isEmpty())
            deleteText(item.shiftprependtext);
        else
            takeText(item.shiftprependtext, source);
        break;
    case Attribute::PrependEachLine:
        extraOf(item).prependeachline.assignFrom(valueOf(source));
        break;
    case Attribute::AppendEachLine:
        extraOf(item).appendeachline.assignFrom(valueOf(source));
        break;
    case Attribute::ShellExecute:
        takeText(extraOf(item).shellexecute, source);
        break;
    case Attribute::ShellParams:
        takeText(extraOf(item).shellparams, source);
        break;
    case Attribute::ShellFlags:
        extraOf(item).shellflags = numberOf(source);
        break;
    }
    return false;
}

void decodeIfEscaped(StrStoreW &text)
{
    if (text.containsChar(u'\\'))
        ticlass::DecodeEscapes(text);
}

void removeChars(StrStoreW &text, std::u16string_view remove)
{
    std::u16string kept;
    kept.reserve(text.getLength());
    for (char16_t c : text.view()) {
        if (remove.find(c) == std::u16string_view::npos)
            kept.push_back(c);
    }
    // Equal lengths mean nothing was removed, and the text is then left untouched.
    if (kept.size() != text.getLength())
        text = StrStoreW(std::u16string_view(kept));
}

} // namespace

ticlass::tiextraclass::~tiextraclass()
{
    delete shellexecute;
    delete shellparams;
}

ticlass::~ticlass()
{
    delete caption;
    delete shiftprependtext;
    delete submenu;
    delete menu;
    delete inserttext;
    delete hint;
    delete extra;
}

ticlass *ticlass::LoadFromTag(PointerArrayManagerT<ticlass> &items, QvNodeClassW &element)
{
    auto item = std::make_unique<ticlass>();
    bool hasImage = false;
    int32_t image = 0;
    // Starts at 1, so entry 0 is never applied.
    for (uint32_t i = 1; i < element.attributeCount(); ++i) {
        QvNodeAttributeStoreW *attribute = element.attribute(i);
        if (attribute == nullptr)
            continue;
        const Attribute *known = findAttribute(attribute->view());
        if (known == nullptr)
            continue;
        hasImage |= applyAttribute(*item, *known, *attribute, image);
    }
    // Testing hasImage rather than the number lets an explicit 0 stand, and makes the result
    // independent of whether command or image comes first.
    if (hasImage)
        item->image = image;
    else if (item->command == kReloadConfiguration)
        item->image = 3;
    item->FinishItem();
    ticlass *added = item.release();
    items.add(added);
    return added;
}

void ticlass::FinishItem()
{
    if (caption == nullptr)
        caption = new StrStoreW();
    // Decoding comes before the caption is derived, so that an escaped tab is already a real tab
    // when removeChars looks for it. The shell texts are not decoded, which keeps the backslashes
    // in them.
    if (inserttext != nullptr)
        decodeIfEscaped(*inserttext);
    if (extra != nullptr) {
        decodeIfEscaped(extra->appendeachline);
        decodeIfEscaped(extra->prependeachline);
    }
    if (isSeparator()) {
        caption->setString(u"-");
    } else if (caption->isEmpty()) {
        if (inserttext != nullptr)
            caption->assignFrom(*inserttext);
        else if (extra != nullptr && extra->shellexecute != nullptr)
            caption->assignFrom(*extra->shellexecute);
        // Only a derived caption is stripped; one given in the file keeps its characters.
        removeChars(*caption, u"\t\r\b");
    }
    // A separator gets no derived hint, though one from the file stays.
    if ((hint != nullptr && !hint->isEmpty()) || isSeparator())
        return;
    setText(hint, *caption);
    // Without caption and hint, an inserttext of "<b>|</b>" gives that same caption but the hint
    // "<b></b>".
    removeChars(*hint, u"|");
}

void ticlass::DecodeEscapes(StrStoreW &text)
{
    std::u16string decoded;
    // This view reads the text's own characters, so the text may be replaced only after the loop.
    const std::u16string_view source = text.view();
    decoded.reserve(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        const char16_t c = source[i];
        if (c != u'\\') {
            decoded.push_back(c);
            continue;
        }
        if (i + 1 == source.size()) {
            decoded.push_back(u'\\'); // a backslash that ends the text is kept once
            break;
        }
        // Takes both characters of the pair at once: two backslashes followed by t give one
        // backslash and a t, not a tab.
        const char16_t next = source[++i];
        switch (next) {
        case u'\\':
            decoded.push_back(u'\\');
            break;
        case u'b':
            decoded.push_back(u'\b');
            break;
        case u'r':
            decoded.push_back(u'\r');
            break;
        case u't':
            decoded.push_back(u'\t');
            break;
        default:
            decoded.push_back(u'\\');
            decoded.push_back(next);
            break;
        }
    }
    text = StrStoreW(std::u16string_view(decoded));
}

std::u16string ticlass::menuCaption() const
{
    std::u16string text;
    if (shiftprependtext != nullptr && !shiftprependtext->isEmpty())
        text = u"\"  ";
    if (caption != nullptr)
        text += caption->view();
    return text;
}

std::u16string ticlass::menuHint() const
{
    // Qt shows hints as they stand, so a "&" needs no doubling to show once.
    std::u16string text(hint != nullptr ? hint->view() : std::u16string_view());
    if (shiftprependtext == nullptr || shiftprependtext->isEmpty())
        return text;
    if (!text.empty())
        text += u' ';
    text += u"(SHIFT prepends \"";
    text += shiftprependtext->view();
    text += u"\")";
    return text;
}

// The views returned point into the caller's characters, which must outlive them. "A->->B" gives
// "A" and "B": after "A" the rest is "->B", whose separator at 0 adds no level. A trailing "->"
// leaves an empty rest and ends the loop.
std::vector<std::u16string_view> submenuLevels(std::u16string_view path)
{
    std::vector<std::u16string_view> levels;
    while (!path.empty()) {
        const size_t separator = path.find(u"->");
        if (separator == std::u16string_view::npos) {
            levels.push_back(path);
            break;
        }
        if (separator > 0)
            levels.push_back(path.substr(0, separator));
        path.remove_prefix(separator + 2);
    }
    return levels;
}
