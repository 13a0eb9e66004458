#include "batchjob/targetlistfile.h"

#include "app/prgclass.h"
#include "app/settings/batchwizclass.h"
#include "batchjob/batchhost.h"
#include "batchjob/batchwizardjobclass.h"
#include "batchjob/batchwizclass2.h"
#include "batchjob/batchwiztargetclass.h"
#include "batchjob/targetlistviewservices.h"
#include "batchjob/targetorder.h"
#include "batchjob/targettextpools.h"
#include "foundation/addresstext.h"
#include "foundation/errorstorew.h"
#include "foundation/filestorew.h"
#include "foundation/qvnodeclassw.h"
#include "foundation/qvnodereadcursor.h"
#include "model/fileinfoextraclass.h"
#include "model/internpool.h"
#include "platform/pathnames.h"
#include "platform/atomicfile.h"
#include "platform/charclass.h"
#include "platform/fileservices.h"
#include "platform/pinnedfile.h"
#include "platform/allocation.h"
#include "platform/utf.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::u16string_view kTextHeader = u"<VYXBATCHWIZARDTARGETLIST>";
constexpr std::u16string_view kTextEnd = u"</VYXBATCHWIZARDTARGETLIST>";
constexpr int kWrittenVersion = 8;

// Targets in the order a file names them, put into list order once the file is read: a
// sorted insertion per target would move the array for each one, quadratic in a large list.
class CollectedTargets
{
public:
    CollectedTargets() = default;
    CollectedTargets(const CollectedTargets &) = delete;
    CollectedTargets &operator=(const CollectedTargets &) = delete;
    ~CollectedTargets()
    {
        for (BatchWizTargetClass *target : m_targets)
            delete target;
    }
    void add(std::unique_ptr<BatchWizTargetClass> target)
    {
        // An address whose request holds only the defaults gets it when it is wanted.
        target->dropPlainRequest();
        target->listPosition = static_cast<int64_t>(m_targets.size());
        m_targets.push_back(target.get());
        target.release();
    }
    // Moves the targets into list in list order; equal targets keep the file's order, and
    // with dropDuplicates only the first of them is kept, as the duplicate check does.
    void moveInto(TargetList &list, bool dropDuplicates)
    {
        std::stable_sort(m_targets.begin(), m_targets.end(),
                         [](const BatchWizTargetClass *a, const BatchWizTargetClass *b) {
                             return compareTargetsForList(a, b) < 0;
                         });
        BatchWizTargetClass *kept = nullptr;
        for (BatchWizTargetClass *&target : m_targets) {
            if (dropDuplicates && kept != nullptr && compareTargetsForList(kept, target) == 0) {
                delete target;
            } else {
                list.add(target);
                kept = target;
            }
            target = nullptr;
        }
        m_targets.clear();
        list.setUnchanged(false);
    }

private:
    std::vector<BatchWizTargetClass *> m_targets;
};

// A list as it is being read; handed over whole only when the read succeeds.
struct ReadList
{
    ReadList() { options = std::make_unique<batchwizclass2>(); }
    // The targets as the file names them, put into list order once the file's text is gone.
    CollectedTargets collected;
    bool dropDuplicates = false;
    TargetList targets;
    std::unique_ptr<batchwizclass2> options;
    int version = -1;
};

bool startsWith(std::u16string_view text, std::u16string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

std::u16string quoted(const StrStoreW &path)
{
    return u"\"" + std::u16string(path.view()) + u"\"";
}

void recordError(ErrorStoreW *errors, const StrStoreW &path, int line, std::u16string_view what)
{
    if (errors == nullptr)
        return;
    std::u16string message = quoted(path);
    if (line > 0)
        message += u", line " + utf8ToUtf16(std::to_string(line));
    message += u": ";
    message += what;
    errors->appendError(-1, message.c_str());
}

std::u16string_view skipBlanks(std::u16string_view text)
{
    size_t start = 0;
    while (start < text.size() && isSpaceChar(text[start]))
        ++start;
    return text.substr(start);
}

// The opening bytes of a file as text: UTF-16 with its byte-order mark, else UTF-8 (the
// marks of a list are ASCII, so a file in another code page shows them as well).
std::u16string openingText(std::string_view bytes)
{
    const bool littleEndian = bytes.starts_with("\xFF\xFE");
    if (littleEndian || bytes.starts_with("\xFE\xFF")) {
        std::u16string text;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const auto first = static_cast<unsigned char>(bytes[i]);
            const auto second = static_cast<unsigned char>(bytes[i + 1]);
            text +=
                static_cast<char16_t>(littleEndian ? first | (second << 8) : (first << 8) | second);
        }
        return text;
    }
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    return utf8ToUtf16(bytes);
}

// Whether the XML document that opening begins names another root element than a list's;
// false while its root is not reached.
bool xmlRootIsNotAList(std::u16string_view opening)
{
    std::u16string_view rest = skipBlanks(opening);
    for (;;) {
        rest = skipBlanks(rest);
        std::u16string_view close;
        if (startsWith(rest, u"<?"))
            close = u"?>";
        else if (startsWith(rest, u"<!--"))
            close = u"-->";
        else if (startsWith(rest, u"<!"))
            close = u">";
        else
            break;
        const size_t end = rest.find(close);
        if (end == std::u16string_view::npos)
            return false;
        rest.remove_prefix(end + close.size());
    }
    constexpr std::u16string_view kRoot = u"<vyxbatchwizardtargetlist";
    if (rest.size() <= kRoot.size())
        return !rest.empty() && !startsWith(kRoot, rest);
    const char16_t after = rest[kRoot.size()];
    return !startsWith(rest, kRoot) || !(after == u'>' || after == u'/' || isSpaceChar(after));
}

bool isOldestFormLine(std::u16string_view line)
{
    return startsWithNoCase(line, u"File: ") || startsWithNoCase(line, u"URL : ") ||
           startsWithNoCase(line, u"Dir : ");
}

// The number of lines of text that accepts takes; the count ends at the first with firstOnly.
template <class Accepts>
uint64_t countLines(std::u16string_view text, Accepts accepts, bool firstOnly)
{
    uint64_t count = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos)
            end = text.size();
        if (accepts(text.substr(start, end - start))) {
            ++count;
            if (firstOnly)
                break;
        }
        start = end + 1;
    }
    return count;
}

// Whether the opening of a file larger than it shows a list: the XML form's root element, the
// text form's first line or a line of the oldest form.
bool openingShowsAList(std::u16string_view opening)
{
    if (startsWith(skipBlanks(opening), u"<?xml"))
        return !xmlRootIsNotAList(opening);
    auto marks = [](std::u16string_view line) {
        return startsWith(line, kTextHeader) || isOldestFormLine(line);
    };
    return countLines(opening, marks, true) > 0;
}

// The number of targets a list's text names, counted before any is made: "<target" elements
// of the XML form, "<TARGET>" lines of the text form, lines of the oldest form.
uint64_t countedTargets(std::u16string_view text, bool xml)
{
    uint64_t count = 0;
    if (xml) {
        for (size_t at = text.find(u"<target"); at != std::u16string_view::npos;
             at = text.find(u"<target", at + 7)) {
            const char16_t after = at + 7 < text.size() ? text[at + 7] : u' ';
            count += after == u'>' || after == u'/' || isSpaceChar(after) ? 1 : 0;
        }
        return count;
    }
    auto isTarget = [](std::u16string_view line) {
        return startsWith(line, u"<TARGET>") || isOldestFormLine(line);
    };
    return countLines(text, isTarget, false);
}

std::u16string megabytes(int64_t bytes)
{
    return utf8ToUtf16(std::to_string(bytes / (1024 * 1024))) + u" MB";
}

// Reads a regular file whole with its encoding detected: 0 or kListUnreadable, kListTooLarge
// past the size limit, or kListNotAList for a file whose opening bytes are no list. A folder, a
// pipe or a device is refused without waiting on it, and a file past the size limit without reading
// it.
int loadListFile(const StrStoreW &path, FileStoreW &file, uid_t &owner, ErrorStoreW *errors)
{
    // Held as a page is: another user's symbolic link leads only to a file of his own.
    PinnedFile held;
    int error = 0;
    if (!held.pin(pathToBytes(path.view()), error)) {
        recordError(errors, path, 0, errnoText(error));
        return kListUnreadable;
    }
    if (const std::u16string foreign = BatchWizardJobClass::foreignLinkReason(held);
        !foreign.empty()) {
        recordError(errors, path, 0, foreign);
        return kListUnreadable;
    }
    const int fd = S_ISDIR(held.status().st_mode) ? -1 : held.openForReading(error);
    if (fd < 0) {
        recordError(errors, path, 0,
                    S_ISDIR(held.status().st_mode) ? errnoText(EISDIR)
                    : error == EINVAL              ? u"not a regular file"
                                                   : errnoText(error));
        return kListUnreadable;
    }
    struct stat info
    {
    };
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        recordError(errors, path, 0,
                    S_ISDIR(info.st_mode) ? errnoText(EISDIR) : u"not a regular file");
        return kListUnreadable;
    }
    if (info.st_size > kMaxListFileBytes) {
        ::close(fd);
        recordError(errors, path, 0,
                    u"the file has " + megabytes(info.st_size) + u"; a target list may have " +
                        megabytes(kMaxListFileBytes) + u" at most");
        return kListTooLarge;
    }
    owner = info.st_uid;
    // Reads of a regular file never wait, whatever the flag says; the stream reads plainly.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (static_cast<uint64_t>(info.st_size) > kListSniffBytes) {
        // A page or an archive given as a list is refused from its start, not parsed whole.
        std::string opening(kListSniffBytes, '\0');
        const ssize_t got = ::pread(fd, opening.data(), opening.size(), 0);
        opening.resize(got > 0 ? static_cast<size_t>(got) : 0);
        if (!openingShowsAList(openingText(opening))) {
            ::close(fd);
            recordError(errors, path, 0, u"not a target list");
            return kListNotAList;
        }
    }
    FILE *stream = fdopen(fd, "rb");
    if (stream == nullptr) {
        ::close(fd);
        recordError(errors, path, 0, errnoText(errno));
        return kListUnreadable;
    }
    const int loaded = file.loadWholeFile(stream, -1, FileStoreW::kLoadDetectCharset);
    std::fclose(stream);
    if (loaded != 1) {
        StrStoreW reason;
        if (file.getErrors() != nullptr)
            file.getErrors()->getErrorText(reason);
        recordError(errors, path, 0, reason.isEmpty() ? u"cannot be read" : reason.view());
        return kListUnreadable;
    }
    return 0;
}

bool firstNonBlankLineIsXml(std::u16string_view text)
{
    return startsWith(skipBlanks(text), u"<?xml");
}

// A list's text is read once from its front. The text takes twice the file's size, so the
// pages a reader has left behind go back to the system as it goes, and the text and the
// targets made of it are not held whole at once. What lies before the mark reads as zeros.
class PassedText
{
public:
    explicit PassedText(std::u16string_view text) : m_text(text), m_released(text.data()) {}
    // Everything before position has been read for good.
    void passed(const char16_t *position)
    {
        if (position < m_released || position > m_text.data() + m_text.size() ||
            static_cast<size_t>(position - m_released) * sizeof(char16_t) < kStepBytes)
            return;
        releasePages(m_released, position);
        m_released = position;
    }

private:
    static constexpr size_t kStepBytes = size_t(4) << 20;
    std::u16string_view m_text;
    const char16_t *m_released;
};

// The lines of a list's text one at a time, as views into it, cut where a loaded file's
// lines are (CR, LF or CR LF; a last line end starts no further line): a string a line would
// cost more than the target the line names.
class TextLines
{
public:
    // With passed, a line stays readable only until the line after the next is read.
    explicit TextLines(std::u16string_view text, PassedText *passed = nullptr)
        : m_text(text), m_passed(passed)
    {
    }
    // From here on as with passed given at the start.
    void releaseAsRead(PassedText *passed) { m_passed = passed; }
    // The next line; false past the last.
    bool next(std::u16string_view &line)
    {
        if (m_passed != nullptr)
            m_passed->passed(m_text.data() + m_previousStart);
        m_previousStart = m_lineStart;
        m_lineStart = m_at;
        if (m_at >= m_text.size())
            return false;
        size_t end = m_at;
        while (end < m_text.size() && m_text[end] != u'\n' && m_text[end] != u'\r')
            ++end;
        line = m_text.substr(m_at, end - m_at);
        m_at = end;
        if (m_at < m_text.size())
            m_at += m_text.substr(m_at, 2) == u"\r\n" ? 2 : 1;
        ++m_number;
        return true;
    }
    // The number of the line next gave last, from 1.
    int number() const { return m_number; }

private:
    std::u16string_view m_text;
    PassedText *m_passed;
    size_t m_at = 0;
    size_t m_lineStart = 0;     // of the line next gave last
    size_t m_previousStart = 0; // of the one before
    int m_number = 0;
};

std::u16string_view valueOf(std::u16string_view line)
{
    const size_t equals = line.find(u'=');
    return equals == std::u16string_view::npos ? std::u16string_view() : line.substr(equals + 1);
}

std::u16string textOf(std::u16string_view value)
{
    return std::u16string(value);
}

int32_t numberOf(std::u16string_view value)
{
    return StrStoreW::parseInt(textOf(value).c_str(), nullptr);
}

const StrStoreW *listOf(InternPool &pool, std::u16string_view value);

// The per-list option of an options-block line; 0 for another line.
int optionOfLine(std::u16string_view line)
{
    static constexpr struct
    {
        std::u16string_view prefix;
        int option;
    } kKeys[] = {{u"HTMLREPORTFILENAME=", batchwizclass2::kReportFile},
                 {u"HTMLREPORTCSSFILENAME=", batchwizclass2::kStyleSheetFile},
                 {u"HTMLREPORTFOOTERFILENAME=", batchwizclass2::kFooterFile},
                 {u"EXCLUDEBEGINSTRINGS=", batchwizclass2::kExcludeStrings},
                 {u"CIBEGINSTRINGS=", batchwizclass2::kCaseInsensitiveStrings}};
    for (const auto &key : kKeys)
        if (startsWith(line, key.prefix))
            return key.option;
    return 0;
}

// One line of a target block; false for a "<FIEC>" block that cannot be read. A request
// block's lines are taken from lines.
bool readTargetLine(BatchWizTargetClass &target, std::u16string_view line, TextLines &lines)
{
    const std::u16string_view value = valueOf(line);
    if (startsWith(line, u"<FIEC>")) {
        fileinfoextraclass *request = fileinfoextraclass::LoadFromText(
            [&lines](std::u16string_view &next) { return lines.next(next); });
        if (request == nullptr)
            return false;
        delete target.webRequest;
        target.webRequest = request;
    } else if (startsWith(line, u"ERRORS=")) {
        target.errors = numberOf(value);
    } else if (startsWith(line, u"WARNINGS=")) {
        target.warnings = numberOf(value);
    } else if (startsWith(line, u"FLAGS=")) {
        target.flags = static_cast<uint32_t>(numberOf(value));
    } else if (startsWith(line, u"TARGET=")) {
        target.setString(textOf(value).c_str(), BatchWizTargetClass::kStringText);
    } else if (startsWith(line, u"FLLIMITTO=")) {
        target.setString(textOf(value).c_str(), BatchWizTargetClass::kStringLimitTo);
    } else if (startsWith(line, u"FLEXTENSIONS=")) {
        target.followExtensions = listOf(followExtensionsPool(), value);
    } else if (startsWith(line, u"FLEXTNOFOLLOW=")) {
        // Into the no-follow list, which is what the line names.
        target.noFollowExtensions = listOf(noFollowExtensionsPool(), value);
    } else if (startsWith(line, u"FLMIMETYPES=")) {
        target.mediaTypes = listOf(mediaTypesPool(), value);
    } else if (startsWith(line, u"FLDEPTHLIMIT=")) {
        target.setValue(nullptr, numberOf(value), BatchWizTargetClass::kValueDepth);
    }
    return true;
}

// The text form from the line after its header line on.
int readTextForm(ReadList &read, TextLines &lines, const StrStoreW &path, ErrorStoreW *errors)
{
    std::u16string_view line;
    for (;;) {
        if (!lines.next(line)) {
            recordError(errors, path, lines.number(), u"the list has no end line");
            return kListTextUnended;
        }
        if (startsWith(line, u"VERSION=")) {
            if (read.version == -1)
                read.version = numberOf(valueOf(line));
        } else if (startsWith(line, kTextEnd)) {
            return 0;
        } else if (startsWith(line, u"<OPTIONS>")) {
            const int start = lines.number();
            bool ended = false;
            while (!ended && lines.next(line)) {
                ended = startsWith(line, u"</OPTIONS>");
                if (const int number = ended ? 0 : optionOfLine(line))
                    read.options->setString(number, textOf(valueOf(line)).c_str());
            }
            if (!ended) {
                recordError(errors, path, start, u"the options block has no end");
                return kListBlockUnended;
            }
        } else if (startsWith(line, u"<TARGET>")) {
            const int start = lines.number();
            auto target = std::make_unique<BatchWizTargetClass>(nullptr);
            if (TargetListViewServices *view = targetListViewServices())
                target->makeDisplayData().listView = view;
            bool ended = false;
            while (!ended && lines.next(line)) {
                ended = startsWith(line, u"</TARGET>");
                const int lineNumber = lines.number();
                if (!ended && !readTargetLine(*target, line, lines)) {
                    recordError(errors, path, lineNumber, u"the request block cannot be read");
                    return kListBadRequestBlock;
                }
            }
            if (!ended) {
                recordError(errors, path, start, u"the target block has no end");
                return kListBlockUnended;
            }
            read.collected.add(std::move(target));
        }
    }
}

int readOldestForm(ReadList &read, std::u16string_view text, const StrStoreW &path, BatchHost *host,
                   ErrorStoreW *errors)
{
    if (host != nullptr) {
        BatchMessage message;
        message.caption = u"Tessaline: Old Format";
        message.instruction = u"Old file format detected.";
        message.text = u"This target list appears to be in an old Batch Wizard target list "
                       u"format. Tessaline will attempt to load the target list using the old "
                       u"format.";
        message.footer = u"If the target list is saved, then it will automatically be saved in "
                         u"the current format and may not be readable by older versions of the "
                         u"Batch Wizard.";
        host->notice(message);
    }
    // The rows of the window's list are refreshed by the window once the list is in place.
    constexpr uint32_t kNoRow = BatchWizardJobClass::kAddNoListView;
    // Each target is made alone and collected; duplicates are dropped once all are read.
    read.dropDuplicates = true;
    TargetList made;
    PassedText passed(text);
    TextLines lines(text, &passed);
    std::u16string_view line;
    while (lines.next(line)) {
        if (line.find_first_not_of(u" \t") == std::u16string_view::npos)
            continue;
        const size_t colon = line.find(u": ");
        if (colon == std::u16string_view::npos) {
            recordError(errors, path, lines.number(), u"a line without \": \"");
            return kListLineWithoutColon;
        }
        const std::u16string value(line.substr(colon + 2));
        uint32_t flags = 0;
        if (startsWithNoCase(line, u"File: "))
            flags = BatchWizardJobClass::kAddRowMode1 | BatchWizardJobClass::kAddFile;
        else if (startsWithNoCase(line, u"Dir : "))
            flags = BatchWizardJobClass::kAddRowMode1 | BatchWizardJobClass::kAddFolder;
        else if (startsWithNoCase(line, u"URL : "))
            flags = BatchWizardJobClass::kAddRowMode1 | BatchWizardJobClass::kAddUrl;
        if (flags != 0 &&
            BatchWizardJobClass::addTarget(nullptr, &made, value.c_str(), flags | kNoRow,
                                           nullptr) == BatchWizardJobClass::kAdded) {
            read.collected.add(std::unique_ptr<BatchWizTargetClass>(made[0]));
            made.detachAt(0);
        }
    }
    return 0;
}

constexpr const char16_t *kRootName = u"vyxbatchwizardtargetlist";

// A target from a "target" element of a list.
std::unique_ptr<BatchWizTargetClass> targetOfElement(const QvNodeClassW &element)
{
    auto target = std::make_unique<BatchWizTargetClass>(nullptr);
    (void)target->loadFromNode(element); // a request that cannot be read leaves none
    return target;
}

bool isTagNamed(const QvNodeClassW &node, std::u16string_view name)
{
    return node.isTag() && node.tagName() != nullptr && node.tagName()->view() == name;
}

// Makes the targets of a list's root element while it is read, each from its element alone,
// so that the elements are never held all at once; the first "options" element stays in the
// tree, and other children of the root and of other top-level elements are dropped, as
// nothing reads them.
class TargetElementSink : public QvNodeChildSink
{
public:
    TargetElementSink(const QvNodeClassW &document, CollectedTargets &collected,
                      const QvNodeReadCursor &cursor, PassedText &passed)
        : m_document(document), m_collected(collected), m_cursor(cursor), m_passed(passed)
    {
    }
    std::unique_ptr<QvNodeClassW> takeChild(const QvNodeClassW &parent,
                                            std::unique_ptr<QvNodeClassW> child) override
    {
        if (m_document.findChildTag(kRootName, QvNodeClassW::kExact) != &parent)
            return nullptr;
        if (isTagNamed(*child, u"target")) {
            m_collected.add(targetOfElement(*child));
            // The reader reads on from the cursor's line; the line before is left as a margin.
            if (m_cursor.line() > 0)
                m_passed.passed(m_cursor.lineAt(m_cursor.line() - 1).data());
            return nullptr;
        }
        if (isTagNamed(*child, u"options") &&
            parent.findChildTag(u"options", QvNodeClassW::kExact) == nullptr)
            return child;
        return nullptr;
    }

private:
    const QvNodeClassW &m_document;
    CollectedTargets &m_collected;
    const QvNodeReadCursor &m_cursor;
    PassedText &m_passed;
};

// The version, the options and the targets still in the tree of a list; 0, or -3 without
// the root element.
int readListTree(const QvNodeClassW &file, int *version, batchwizclass2 &options,
                 ErrorStoreW *errors, CollectedTargets &collected)
{
    if (version != nullptr)
        *version = -1;
    const QvNodeClassW *root = file.findChildTag(kRootName, QvNodeClassW::kExact);
    if (root == nullptr) {
        if (errors != nullptr)
            errors->appendError(2004120706, u"can't find \"vyxbatchwizardtargetlist\" tag");
        return -3;
    }
    if (version != nullptr) {
        const StrStoreW *value = root->getAttributeValue(u"version", -1);
        *version = value != nullptr ? StrStoreW::parseInt(value->getString(), nullptr) : -1;
    }
    if (const QvNodeClassW *element = root->findChildTag(u"options", QvNodeClassW::kExact))
        options.loadFromNode(*element);
    for (uint32_t i = 0; i < root->childCount(); ++i) {
        const QvNodeClassW *child = root->child(i);
        if (child != nullptr && isTagNamed(*child, u"target"))
            collected.add(targetOfElement(*child));
    }
    return 0;
}

int readXmlForm(ReadList &read, const FileStoreW &file, const StrStoreW &path, ErrorStoreW *errors)
{
    QvNodeClassW document;
    QvNodeReadCursor cursor(file.getText().view(), true);
    PassedText passed(file.getText().view());
    TargetElementSink sink(document, read.collected, cursor, passed);
    const int parsed = document.loadNodeTree(
        cursor, QvNodeClassW::kReadDocumentStart | QvNodeClassW::kReadToEnd, sink);
    if (parsed < 0) {
        StrStoreW reason;
        if (document.errors() != nullptr)
            document.errors()->getErrorText(reason);
        recordError(errors, path, cursor.lineNumber(),
                    reason.isEmpty() ? u"the XML cannot be read" : reason.view());
        return kListBadXml;
    }
    ErrorStoreW nodeErrors;
    if (readListTree(document, &read.version, *read.options, &nodeErrors, read.collected) < 0) {
        recordError(errors, path, 0, nodeErrors.getText().view());
        return kListBadXml;
    }
    return 0;
}

void showVersionNotices(const ReadList &read, BatchHost *host)
{
    if (host == nullptr || read.version <= 0)
        return;
    BatchMessage message;
    message.icon = BatchMessage::Icon::Information;
    if (read.version < kWrittenVersion) {
        message.caption = u"Tessaline: Old Format Target List";
        message.instruction = u"Read this before you save this target list!";
        message.text =
            u"An old format Batch Wizard target list was loaded.\n\nIf you save the target list, "
            u"then the old format will be automatically updated to a new format. If this is "
            u"done, then you may have problems loading the target list into an older version of "
            u"the Batch Wizard, so you may want to make a backup of the target list in the old "
            u"format before saving it.";
        host->notice(message);
    }
    if (read.version < 7) {
        message.caption = u"Tessaline: Important Option Change";
        message.instruction = u"An important change has been made.";
        if (!read.options->excludeStrings.isEmpty()) {
            message.text =
                u"This Batch Wizard target list uses the option to exclude certain targets "
                u"based on starting strings. The way this option works has changed. It now "
                u"supports wildcards. Please see the \"do not process targets matching these "
                u"strings\" option in the Target List Options tab and change the strings "
                u"accordingly (usually by adding an asterisk to the end of each string).\n\nSee "
                u"the documentation for the Target List Options tab for more information about "
                u"how this option works.";
            host->notice(message);
        }
        if (!read.options->caseInsensitiveStrings.isEmpty()) {
            message.text =
                u"This Batch Wizard target list uses the option to use case insensitive compares "
                u"on certain targets based on starting strings. The way this option works has "
                u"changed. It now supports wildcards. Please visit the \"targets matching these "
                u"strings are case insensitive\" option in the Target List Options tab and change "
                u"the strings accordingly (usually by adding an asterisk to the end of each "
                u"string).\n\nSee the documentation for the Target List Options tab for more "
                u"information about how this option works.";
            host->notice(message);
        }
    }
    if (read.version > kWrittenVersion) {
        message.caption = u"Tessaline: New Format Target List";
        message.instruction = u"Read this before you save this target list!";
        message.text =
            u"A newer format Batch Wizard target list was loaded.\n\nIf you save the target "
            u"list, then the format will be automatically downgraded to an old format. If this "
            u"is done, then you may have problems loading the target list into a newer version "
            u"of the Batch Wizard and/or you may lose information. You may also have problems "
            u"using this target list in this older version. Therefore you may want to make a "
            u"backup of the target list in the newer format before saving it.";
        host->notice(message);
    }
}

const StrStoreW *listOf(InternPool &pool, std::u16string_view value)
{
    return value == u"(default)" ? nullptr : pool.intern(value);
}

bool holdsPassword(const BatchWizTargetClass &target)
{
    if (target.webRequest != nullptr && target.webRequest->credentials != nullptr &&
        !target.webRequest->credentials->password.isEmpty())
        return true;
    StrStoreW shown(target.text);
    hideAddressPassword(shown);
    return shown.view() != target.text.view();
}

} // namespace

int loadTargetListFromNode(TargetList &list, const QvNodeClassW &file, int *version,
                           batchwizclass2 &options, ErrorStoreW *errors)
{
    CollectedTargets collected;
    if (const int result = readListTree(file, version, options, errors, collected); result < 0)
        return result;
    collected.moveInto(list, false);
    return 0;
}

int parseTargetList(TargetList &list, OpaqueOwner<batchwizclass2> &listOptions,
                    const StrStoreW &path, BatchHost *host, ErrorStoreW *errors)
{
    if (errors != nullptr)
        errors->clear();
    auto file = std::make_unique<FileStoreW>();
    uid_t owner = 0;
    if (const int loaded = loadListFile(path, *file, owner, errors); loaded != 0)
        return loaded;
    // Reading list options marks the program's open list changed; a failed read must not.
    const bool wasUnchanged = list.isUnchanged();
    ReadList read;
    int result;
    const bool xml = firstNonBlankLineIsXml(file->getText().view());
    const uint64_t count = countedTargets(file->getText().view(), xml);
    if (count > kMaxListTargets) {
        recordError(errors, path, 0,
                    u"the list names " + utf8ToUtf16(std::to_string(count)) +
                        u" targets; a target list may hold " +
                        utf8ToUtf16(std::to_string(kMaxListTargets)) +
                        u" at most (split it into several lists)");
        return kListTooLarge;
    }
    if (xml) {
        result = readXmlForm(read, *file, path, errors);
    } else {
        result = kListNotAList;
        PassedText passed(file->getText().view());
        TextLines lines(file->getText().view());
        std::u16string_view line;
        while (lines.next(line)) {
            if (startsWith(line, kTextHeader)) {
                lines.releaseAsRead(&passed);
                result = readTextForm(read, lines, path, errors);
                break;
            }
            if (isOldestFormLine(line)) {
                result = readOldestForm(read, file->getText().view(), path, host, errors);
                break;
            }
        }
        if (result == kListNotAList)
            recordError(errors, path, 0, u"not a target list");
    }
    if (result != 0) {
        list.setUnchanged(wasUnchanged);
        return result;
    }
    // The text goes before the targets are ordered, which is when their sort keys are made.
    file.reset();
    read.collected.moveInto(read.targets, read.dropDuplicates);
    showVersionNotices(read, host);

    list.deleteAll();
    list.deleteCounters();
    // Another user's list names nothing he may not read himself; root's may name anything.
    const uid_t listOwner =
        owner == ::geteuid() || owner == 0 ? BatchWizTargetClass::kNoListOwner : owner;
    for (uint32_t i = 0; i < read.targets.getInArray(); ++i) {
        if (read.targets[i] != nullptr)
            read.targets[i]->listOwner = listOwner;
        list.add(read.targets[i]);
    }
    read.targets.setOwns(false);
    list.setUnchanged(true);
    auto options = std::make_unique<batchwizclass2>();
    options->assign(*read.options);
    if (listOwner != BatchWizTargetClass::kNoListOwner) {
        options->listOwner = listOwner;
        options->listOwnersTexts = ~0u;
    }
    listOptions.adopt(options.release());
    return 0;
}

int openTargetList(TargetList &list, OpaqueOwner<batchwizclass2> &listOptions, StrStoreW &path,
                   BatchHost *host)
{
    if (path.isEmpty())
        return 1;
    BatchMessage message;
    message.caption = u"Tessaline: Cannot Open Target List";
    message.icon = BatchMessage::Icon::Error;
    struct stat info
    {
    };
    if (::stat(pathToBytes(path.view()).c_str(), &info) != 0) {
        if (host != nullptr) {
            message.instruction = u"Can't open file.";
            message.text =
                u"Cannot open the file " + quoted(path) + u".\n\nThe file may not exist.";
            host->notice(message);
        }
        return 1;
    }
    ErrorStoreW errors;
    const bool wasUnchanged = list.isUnchanged();
    const int result = parseTargetList(list, listOptions, path, host, &errors);
    if (result != 0) {
        if (host != nullptr) {
            message.instruction = u"Can't open the target list.";
            message.text = u"An error occurred trying to open the target list " + quoted(path) +
                           u".\n\nThe file may no longer exist, may not be a target list, or may "
                           u"be in a format for a newer version.";
            if (errors.hasError())
                message.text += u" Error(s): " + std::u16string(errors.getText().view());
            host->notice(message);
        }
        // The list that was open stays, with its own changed mark.
        list.setUnchanged(wasUnchanged);
        path.setStringAndStringLength(u"", 0);
        return result;
    }
    if (prg != nullptr && prg->batchWizard != nullptr) {
        StrStoreW folder(path);
        folder.removeLastPathComponent(1);
        prg->batchWizard->LastOpenDirectory = folder;
    }
    return 0;
}

int saveTargetListAsXml(TargetList &list, const batchwizclass2 *options, const StrStoreW &path,
                        ErrorStoreW *errors)
{
    const std::string target = pathToBytes(path.view());
    struct stat info
    {
    };
    // A pipe or device of that name would be written to directly, or block the writer.
    if (::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        recordError(errors, path, 0, u"not a regular file");
        return -2;
    }
    QvNodeClassW document;
    QvNodeClassW *root = document.addChildTag(u"vyxbatchwizardtargetlist", 0);
    root->setAttributeValue(u"version", u"8", QvNodeClassW::kAddMissing);
    if (options != nullptr)
        options->saveToNode(*root);
    bool password = false;
    for (uint32_t i = 0; i < list.getCount(); ++i) {
        if (const BatchWizTargetClass *item = list[i]) {
            item->saveToNode(*root);
            password = password || holdsPassword(*item);
        }
    }
    QvNodeTextLines lines;
    root->writeNodeTree(lines, 0, QvNodeClassW::kWritePlainDeclaration, 65001);
    const std::string bytes = utf16ToUtf8(lines.text()) + "\n";

    AtomicFile file;
    bool written = file.open(target, AtomicFile::Mode::Replace);
    // Passwords are kept in clear in the format, so such a list is readable by its owner only.
    if (written && password)
        written = fchmod(fileno(file.stream()), 0600) == 0;
    written = written && std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) == bytes.size();
    if (!written || !file.commit()) {
        recordError(errors, path, 0,
                    errnoText(file.errorNumber() != 0 ? file.errorNumber() : errno));
        return -2;
    }
    // Saved by the runner, the list is his own from now on.
    for (uint32_t i = 0; i < list.getCount(); ++i)
        if (BatchWizTargetClass *item = list[i])
            item->listOwner = BatchWizTargetClass::kNoListOwner;
    list.setUnchanged(true);
    return 0;
}

int saveTargetList(TargetList &list, const batchwizclass2 *options, const StrStoreW &path,
                   const StrStoreW &currentPath, BatchHost *host, ErrorStoreW *errors)
{
    if (path.isEmpty())
        return -1;
    struct stat info
    {
    };
    if (path.view() != currentPath.view() && ::stat(pathToBytes(path.view()).c_str(), &info) == 0) {
        BatchMessage question;
        question.caption = u"Tessaline: File Already Exists";
        question.instruction = u"File already exists.";
        question.text = u"File " + quoted(path) + u" already exists. Overwrite?";
        question.icon = BatchMessage::Icon::Question;
        if (host == nullptr || !host->askYesNo(question, false))
            return 1;
    }
    return saveTargetListAsXml(list, options, path, errors);
}
