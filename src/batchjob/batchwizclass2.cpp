/*
 * Keeps the options stored with one target list and moves them between memory and the list file's
 * "options" element. textOf maps a text number to its field, and getString, setString and assign
 * go through it, so a new text needs a case there and an entry in kOptionAttributes to be read and
 * written. loadFromNode keeps a deep copy of the element it read, and saveToNode starts from that
 * copy. listOwnersTexts holds one bit per text; setString clears the bit of the text it sets, so a
 * load wipes the bits of the numbered texts the element names.
 */
#include "batchjob/batchwizclass2.h"

#include "app/prgclass.h"
#include "app/volatileclass.h"
#include "batchjob/batchwiztargetclass.h"
#include "batchjob/nodeattributes.h"
#include "foundation/qvnodeclassw.h"
#include "platform/exception.h"
#include "platform/formatter.h"

#include <new>

namespace {

// The list-file names of the texts, in the order the writer sets them.
struct OptionAttribute
{
    const char16_t *name;
    int number; // 0: the user functions files
};
constexpr OptionAttribute kOptionAttributes[] = {
    {u"htmlreportfilename", batchwizclass2::kReportFile},
    {u"htmlreportcssfilename", batchwizclass2::kStyleSheetFile},
    {u"functionsfilename", 0},
    {u"htmlreportfooterfilename", batchwizclass2::kFooterFile},
    {u"excludestrings", batchwizclass2::kExcludeStrings},
    {u"excludelinkstrings", batchwizclass2::kExcludeLinkStrings},
    {u"checkonlylinkstrings", batchwizclass2::kCheckOnlyLinkStrings},
    {u"cistrings", batchwizclass2::kCaseInsensitiveStrings},
    {u"processonlystrings", batchwizclass2::kProcessOnlyStrings},
};

// Marks the program's current target list, whichever options object was modified. Without a
// program object, a runtime or a list it does nothing.
void markOpenListChanged()
{
    if (prg == nullptr || prg->runtime == nullptr)
        return;
    if (PointerArrayManagerExT<BatchWizTargetClass> *list = prg->runtime->currentTargetList.get())
        list->setUnchanged(false);
}

} // namespace

batchwizclass2::~batchwizclass2()
{
    delete optionElement;
}

// Options is deduced as const or not, so one switch serves both getString and setString.
template <class Options> auto *batchwizclass2::textOf(Options &options, int n)
{
    switch (n) {
    case kReportFile:
        return &options.reportFile;
    case kStyleSheetFile:
        return &options.styleSheetFile;
    case kExcludeStrings:
        return &options.excludeStrings;
    case kFooterFile:
        return &options.footerFile;
    case kCaseInsensitiveStrings:
        return &options.caseInsensitiveStrings;
    case kExcludeLinkStrings:
        return &options.excludeLinkStrings;
    case kCheckOnlyLinkStrings:
        return &options.checkOnlyLinkStrings;
    case kProcessOnlyStrings:
        return &options.processOnlyStrings;
    default:
        // The cast gives this null the pointer type of the other returns, which the deduced return
        // type needs.
        return static_cast<decltype(&options.reportFile)>(nullptr);
    }
}

const StrStoreW &batchwizclass2::getString(int n) const
{
    const StrStoreW *found = textOf(*this, n);
    if (found == nullptr)
        throw Exception(u"batchwizclass2::getString(): bad stringtoget");
    return *found;
}

void batchwizclass2::setString(int n, const char16_t *value)
{
    StrStoreW *field = textOf(*this, n);
    if (field == nullptr || value == nullptr)
        return;
    takeText(n); // the runner's from now on, even where he gave the same text
    // An equal text leaves here after its ownership bit was cleared, but without marking the list
    // changed.
    if (field->view() == std::u16string_view(value))
        return;
    field->setString(value);
    markOpenListChanged();
}

uid_t batchwizclass2::ownerOfText(int n) const
{
    // With listOwnersTexts 0x0a, texts 1 and 3 yield listOwner and the others kNoListOwner.
    return (listOwnersTexts & (1u << n)) != 0 ? listOwner : kNoListOwner;
}

void batchwizclass2::assign(const batchwizclass2 &from)
{
    // Without this test a self-assignment would delete optionElement and then copy from the freed
    // element.
    if (this == &from)
        return;
    // The fields are assigned directly, not through setString, so copying options does not mark
    // the open list changed.
    for (int n = kReportFile; n <= kProcessOnlyStrings; ++n)
        *textOf(*this, n) = from.getString(n);
    userFunctionsFiles = from.userFunctionsFiles;
    optionWord = from.optionWord;
    listOwner = from.listOwner;
    listOwnersTexts = from.listOwnersTexts;
    delete optionElement;
    optionElement = from.optionElement != nullptr ? new QvNodeClassW(*from.optionElement) : nullptr;
}

void batchwizclass2::loadFromNode(const QvNodeClassW &element)
{
    QvNodeClassW *copy = nullptr;
    try {
        // The copy is made before anything is replaced, so running out of memory here leaves the
        // old element and texts in place.
        copy = new QvNodeClassW(element);
    } catch (const std::bad_alloc &) {
        throw Exception(u"batchwizclass2::loadFromNode(): nodeoptions is NULL");
    } catch (const EOutOfMemoryError &) {
        throw Exception(u"batchwizclass2::loadFromNode(): nodeoptions is NULL");
    }
    copy->setFlags(copy->flags() | QvNodeClassW::kKeepLayout);
    delete optionElement;
    optionElement = copy;
    for (const OptionAttribute &attribute : kOptionAttributes) {
        const StrStoreW *value = element.getAttributeValue(attribute.name, -1);
        // An absent attribute leaves the text at its former value; only the option word falls back
        // to a default.
        if (value == nullptr)
            continue;
        // The user functions files have no text number, so they are compared and copied here,
        // which neither marks the open list changed nor touches an ownership bit.
        if (attribute.number != 0)
            setString(attribute.number, value->getString());
        else if (userFunctionsFiles.view() != value->view())
            userFunctionsFiles = *value;
    }
    const StrStoreW *flags = element.getAttributeValue(u"optionflags", -1);
    optionWord = flags != nullptr
                     ? static_cast<uint32_t>(StrStoreW::parseInt(flags->getString(), nullptr))
                     : kDefaultOptionWord;
}

void batchwizclass2::saveToNode(QvNodeClassW &root) const
{
    QvNodeClassW *options;
    if (optionElement != nullptr) {
        options = new QvNodeClassW(*optionElement);
        root.appendChild(options);
    } else {
        options = root.addChildTag(u"options", 0);
    }
    for (const OptionAttribute &attribute : kOptionAttributes) {
        const StrStoreW &value =
            attribute.number != 0 ? getString(attribute.number) : userFunctionsFiles;
        setOrRemoveAttribute(*options, attribute.name, value.view());
    }
    // The default word is stored as an absent attribute, which loadFromNode reads back as the
    // default. The removal is needed because the copied element may still carry an earlier value.
    if (optionWord == kDefaultOptionWord)
        removeAttribute(*options, u"optionflags");
    else
        setOrRemoveAttribute(*options, u"optionflags", formatText(u"%u", {optionWord}));
}
