/*
 * Builds the address of an update check and carries out the server's reply, a text of KEY=value
 * lines. updateReplyLines() splits the bytes, and processUpdateCheckReply() feeds the lines in
 * order to a reader that shows boxes and opens pages through the host, or fills the announced
 * update. Lines that dress a box change one shared set of extras, so they act on the boxes after
 * them. parseQuickUpdateReply() stands apart and splits the quick check's short text into markers
 * and notice.
 */
#include "results/updatecheckreply.h"

#include "app/productinfo.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "platform/charclass.h"
#include "platform/utf.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <string_view>

namespace {

constexpr std::u16string_view kUpdateCheckPath = u"/php/updatecheck.php3";
// Longer server texts are cut: a box is no place for megabytes.
constexpr size_t kMaxReplyText = 4000;

// The order matters: isExtrasKey() tests the range from DisplayFlags to ExpandedTextOnce, so a key
// that dresses boxes belongs between them and other keys outside.
enum class Key {
    InfoMessage,
    ErrorMessage,
    QuestionMessage,
    GoToUrl,
    ExtrasReset,
    DisplayFlags,
    FooterInfo,
    FooterInfoOnce,
    FooterWarning,
    FooterWarningOnce,
    Instruction,
    InstructionOnce,
    ExpandedTextOnce,
    DownloadUrl,
    Version,
    Description,
};

// The = is part of each text, which keeps QVTDINFOSETFOOTERINFO= from matching a
// QVTDINFOSETFOOTERINFOONCE= line. A longer text that begins with another one would have to stand
// before it.
struct KeyRow
{
    std::u16string_view text;
    Key key;
};

// In the order they are tried; the first a line begins with decides.
constexpr KeyRow kKeys[] = {
    {u"DISPLAYINFOMESSAGE=", Key::InfoMessage},
    {u"DISPLAYERRORMESSAGE=", Key::ErrorMessage},
    {u"DISPLAYQUESTIONMESSAGE=", Key::QuestionMessage},
    {u"GOTOURL=", Key::GoToUrl},
    {u"QVTDINFORESET=TRUE", Key::ExtrasReset},
    {u"QVTDINFOSETDISPFLAGS=", Key::DisplayFlags},
    {u"QVTDINFOSETFOOTERINFO=", Key::FooterInfo},
    {u"QVTDINFOSETFOOTERINFOONCE=", Key::FooterInfoOnce},
    {u"QVTDINFOSETFOOTERWARNING=", Key::FooterWarning},
    {u"QVTDINFOSETFOOTERWARNINGONCE=", Key::FooterWarningOnce},
    {u"QVTDINFOSETINSTRUCTION=", Key::Instruction},
    {u"QVTDINFOSETINSTRUCTIONONCE=", Key::InstructionOnce},
    {u"QVTDINFOSETEXPANDEDTEXTONCE=", Key::ExpandedTextOnce},
    {u"AU_DNLOADURL=", Key::DownloadUrl},
    {u"AU_VERSION=", Key::Version},
    {u"AU_DESC=", Key::Description},
};

bool startsWithNoCase(std::u16string_view line, std::u16string_view key)
{
    if (line.size() < key.size())
        return false;
    for (size_t i = 0; i < key.size(); ++i)
        if (foldCase(line[i]) != foldCase(key[i]))
            return false;
    return true;
}

const KeyRow *keyOf(std::u16string_view line)
{
    for (const KeyRow &row : kKeys)
        if (startsWithNoCase(line, row.text))
            return &row;
    return nullptr;
}

bool isExtrasKey(Key key)
{
    return key >= Key::DisplayFlags && key <= Key::ExpandedTextOnce;
}

// The extras' values write a line break as backslash and "n".
StrStoreW extrasValue(std::u16string_view value)
{
    // A backslash not followed by n is kept, also at the very end. There is no way to write the
    // pair literally: C:\new comes out as C:, a line break and ew.
    std::u16string text;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size() && value[i + 1] == u'n') {
            text += u'\n';
            ++i;
        } else {
            text += value[i];
        }
    }
    return StrStoreW(std::u16string_view(text));
}

bool startsWith(std::u16string_view text, std::u16string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool isWebAddress(std::u16string_view text)
{
    return startsWithNoCase(text, u"http://") || startsWithNoCase(text, u"https://");
}

// The leading decimal digits, 0 when there are none; saturates at the 32-bit range.
int32_t leadingNumber(std::u16string_view text)
{
    // Capping at every step keeps the 64-bit product from overflowing however many digits come:
    // 150abc gives 150, -5 gives 0, and 99999999999 gives 2147483647.
    int64_t number = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            break;
        number = std::min<int64_t>(number * 10 + (c - u'0'), INT32_MAX);
    }
    return static_cast<int32_t>(number);
}

// The maker's address written as the footer gives it, in either scheme.
bool mentionsMakerSite(std::u16string_view value)
{
    // kMakerWebServer must contain "://", for the host is taken from just behind it. The search is
    // case-sensitive and finds the address anywhere in the value.
    std::u16string_view site(kMakerWebServer);
    const std::u16string_view host = site.substr(site.find(u"://") + 3);
    for (std::u16string_view scheme : {u"http://", u"https://"}) {
        std::u16string address(scheme);
        address += host;
        if (value.find(address) != std::u16string_view::npos)
            return true;
    }
    return false;
}

class ReplyReader
{
public:
    ReplyReader(UpdateReplyHost &host, QWidget *ownerWindow, uint32_t flags,
                std::optional<AnnouncedUpdate> &update)
        : m_host(host), m_flags(flags), m_update(update),
          m_extras(std::make_unique<QvTDInfo>(ownerWindow))
    {
        m_extras->flags = 0; // server texts are plain text
    }

    // True when the next line is to be skipped.
    bool read(std::u16string_view line)
    {
        const KeyRow *row = keyOf(line);
        if (row == nullptr)
            return false;
        // The value is cut before its breaks are decoded, so the 4000 counts the characters as
        // sent.
        std::u16string_view value = line.substr(row->text.size());
        value = value.substr(0, kMaxReplyText);
        if (isExtrasKey(row->key)) {
            setExtras(row->key, extrasValue(value));
            return false;
        }
        switch (row->key) {
        case Key::InfoMessage:
            show(UpdateReplyHost::Box::Information, value);
            return false;
        case Key::ErrorMessage:
            show(UpdateReplyHost::Box::Error, value);
            return false;
        case Key::QuestionMessage:
            return show(UpdateReplyHost::Box::Question, value) == IDNO;
        case Key::GoToUrl:
            // Only web pages: a path or another scheme would run or open something local.
            if (isWebAddress(value))
                m_host.openAddress(StrStoreW(value));
            return false;
        case Key::ExtrasReset:
            m_extras = std::make_unique<QvTDInfo>();
            m_extras->flags = 0;
            return false;
        default:
            announce(row->key, value);
            return false;
        }
    }

private:
    // Once kMaxReplyBoxes boxes were shown, further ones are dropped and count as No, so the line
    // after a dropped question is skipped too and not carried out unasked.
    int show(UpdateReplyHost::Box kind, std::u16string_view value)
    {
        if (m_boxes >= kMaxReplyBoxes)
            return IDNO;
        ++m_boxes;
        return m_host.showBox(kind, StrStoreW(value), *m_extras);
    }

    void setExtras(Key key, const StrStoreW &value)
    {
        QvTDInfo &extras = *m_extras;
        switch (key) {
        // The number replaces all flags, so this line belongs before QVTDINFOSETINSTRUCTIONONCE=,
        // or the one-shot bit set there can be lost.
        case Key::DisplayFlags:
            // Links come only from the footer rule below.
            extras.flags = static_cast<uint32_t>(leadingNumber(value.view())) &
                           ~QvTDInfo::kLiveLinks;
            break;
        case Key::FooterInfo:
            extras.SetInfoFooter(value.getString(), 0);
            break;
        case Key::FooterInfoOnce: {
            StrStoreW footer(value);
            // Addresses are turned into links only if the text names the maker's site and brings
            // no anchor of its own; 0x2 is passed just in that case, 0x1 for either Once footer.
            if (mentionsMakerSite(footer.view()) &&
                footer.view().find(u"<a href=") == std::u16string_view::npos) {
                footer.linkifyUrls(true);
                extras.SetInfoFooter(footer.getString(), 0x1 | 0x2);
            } else {
                extras.SetInfoFooter(footer.getString(), 0x1);
            }
            break;
        }
        case Key::FooterWarning:
            extras.SetWarningFooter(value.getString(), 0);
            break;
        case Key::FooterWarningOnce:
            extras.SetWarningFooter(value.getString(), 0x1);
            break;
        case Key::Instruction:
            extras.instruction = value;
            // The bit must be cleared, or an earlier QVTDINFOSETINSTRUCTIONONCE= would make this
            // lasting instruction one-shot as well.
            extras.flags &= ~QvTDInfo::kOneShotInstruction;
            break;
        case Key::InstructionOnce:
            extras.instruction = value;
            extras.flags |= QvTDInfo::kOneShotInstruction;
            break;
        case Key::ExpandedTextOnce:
            extras.SetExpandedText(value.getString(), 0x1);
            break;
        default:
            break;
        }
    }

    void announce(Key key, std::u16string_view value)
    {
        if (!(m_flags & UpdateCheckFlags::kAutoUpdate))
            return;
        // The first AU_ line creates the update, whichever it is, so one without an address is
        // possible.
        if (!m_update)
            m_update.emplace();
        switch (key) {
        case Key::DownloadUrl:
            m_update->downloadUrl =
                startsWith(value, u"https://") ? StrStoreW(value) : StrStoreW();
            break;
        case Key::Version:
            m_update->version = leadingNumber(value);
            break;
        case Key::Description:
            m_update->description = StrStoreW(value);
            break;
        default:
            break;
        }
    }

    UpdateReplyHost &m_host;
    uint32_t m_flags;
    std::optional<AnnouncedUpdate> &m_update;
    std::unique_ptr<QvTDInfo> m_extras; // dresses every box of the reply
    int m_boxes = 0;
};

} // namespace

// Bits are only added, so flags from the caller survive; a sender other than the two named adds
// none of its own.
uint32_t updateCheckFlagWord(uint32_t flags, UpdateCheckSender sender, bool autoUpdateAllowed)
{
    if (sender == UpdateCheckSender::HelpMenu)
        flags |= UpdateCheckFlags::kHelpMenu;
    else if (sender == UpdateCheckSender::AboutBox)
        flags |= UpdateCheckFlags::kAboutBox;
    flags |= UpdateCheckFlags::kAlways;
    if (autoUpdateAllowed)
        flags |= UpdateCheckFlags::kAutoUpdate;
    return flags;
}

StrStoreW updateCheckUrl(const StrStoreW &server, const StrStoreW &configVersion, uint32_t flags)
{
    std::u16string_view base = server.view();
    while (!base.empty() && base.back() == u'/')
        base.remove_suffix(1);
    StrStoreW url(base);
    url.append(kUpdateCheckPath);
    StrStoreW encoded;
    // Both version texts are encoded because an & or a space in them would break the query apart.
    encoded.urlEncode(kEditorVersionText, 0);
    url.append(u"?version=");
    url.append(encoded);
    encoded.urlEncode(configVersion.getString(), 0);
    url.append(u"&configversion=");
    url.append(encoded);
    url.append(u"&flags=");
    url.appendUnsigned(flags);
    url.append((flags & UpdateCheckFlags::kForced) ? u"&force=1" : u"&force=0");
    return url;
}

void processUpdateCheckReply(UpdateReplyHost &host, QWidget *ownerWindow,
                             const std::vector<std::u16string> &lines, uint32_t flags,
                             std::optional<AnnouncedUpdate> &update)
{
    // An empty reply ends here: not even replyStarted() is called.
    if (lines.empty())
        return;
    host.replyStarted();
    ReplyReader reader(host, ownerWindow, flags, update);
    for (size_t i = 0; i < lines.size(); ++i)
        if (reader.read(lines[i]))
            ++i;
}

std::vector<std::u16string> updateReplyLines(const char *bytes, int64_t count)
{
    const std::u16string text =
        count > 0 ? utf8ToUtf16(std::string_view(bytes, static_cast<size_t>(count)))
                  : std::u16string();
    std::vector<std::u16string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        // A, CR LF, CR LF, B gives A, an empty line and B. Two equal break characters are two line
        // ends, a mixed pair is one.
        lines.push_back(text.substr(start, i - start));
        // CR LF and LF CR end one line.
        if (i + 1 < text.size() && (text[i + 1] == u'\r' || text[i + 1] == u'\n') &&
            text[i + 1] != c)
            ++i;
        start = i + 1;
    }
    // The last line may lack a break; a break at the very end adds no empty line.
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

QuickUpdateReply parseQuickUpdateReply(const StrStoreW &text)
{
    QuickUpdateReply reply;
    const std::u16string_view whole = text.view();
    // The first "::" divides markers from notice, and a marker counts only with both its colons in
    // the part before it. For ":BEEP:MSGBOX: ::Hello" the two markers share a colon, the notice is
    // Hello and the flags are 0x68 | 0x10 | 0x80 = 0xF8.
    const size_t separator = whole.find(u"::");
    if (separator == std::u16string_view::npos)
        return reply;
    const std::u16string_view markers = whole.substr(0, separator);
    reply.hasNotice = true;
    reply.notice = StrStoreW(whole.substr(separator + 2));
    reply.statusFlags = 0x68;
    if (markers.find(u":BEEP:") != std::u16string_view::npos)
        reply.statusFlags |= 0x10;
    if (markers.find(u":MSGBOX:") != std::u16string_view::npos)
        reply.statusFlags |= 0x80;
    reply.freeUpdate = markers.find(u":FREEUPDATEAVAIL:") != std::u16string_view::npos;
    return reply;
}
