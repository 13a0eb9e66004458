/*
 * Splits a URL into scheme, user name, password, host, port, path segments, query and fragment,
 * and resolves relative text against a base. setURL clears the object, turns a drive path into a
 * file URL and calls parseURL, which runs a QvURLParser. That parser is a state machine: run
 * fetches a code point, step hands it to the current state, and the state fills the QvURL's parts
 * or gathers text in m_buffer. Bad characters mostly leave a message and parsing goes on; a Fail
 * ends it. parseURL does not clear old parts, so an object used before needs reset first.
 */
#include "foundation/qvurl.h"

#include "foundation/errorstorew.h"
#include "foundation/pathprocessorw.h"
#include "platform/charclass.h"
#include "platform/codepage.h"
#include "platform/utf.h"

#include <string>

namespace {

// A scheme whose URLs have a host and a path and can therefore serve as a base.
struct RelativeScheme
{
    const char16_t *scheme;
    const char16_t *defaultPort; // null: none
};

// Names are in lower case because findRelativeScheme compares exactly; the parser lowers the
// scheme before it stores it.
constexpr RelativeScheme kRelativeSchemes[] = {
    {u"http", u"80"}, {u"https", u"443"}, {u"ftp", u"21"}, {u"file", nullptr},
    {u"gopher", u"70"}, {u"ws", u"80"}, {u"wss", u"443"},
};

const RelativeScheme *findRelativeScheme(const StrStoreW *scheme)
{
    if (scheme == nullptr || scheme->isEmpty())
        return nullptr;
    for (const RelativeScheme &row : kRelativeSchemes) {
        if (scheme->view() == row.scheme)
            return &row;
    }
    return nullptr;
}

// Null stays null, so a part that is absent in the base is also absent in the copy. The caller
// owns the result.
StrStoreW *copyOf(const StrStoreW *part)
{
    return part ? new StrStoreW(*part) : nullptr;
}

// The source must not be the string that part holds, since that is deleted before the copy is
// made.
void replacePart(StrStoreW *&part, const StrStoreW *source)
{
    delete part;
    part = copyOf(source);
}

// Keeps the object, so an emptied part is not null and readers have to test for empty too.
void emptyPart(StrStoreW *part)
{
    if (part != nullptr)
        part->setString(u"");
}

void appendCodePoint(std::u16string &out, char32_t c)
{
    if (c <= 0xFFFF) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        // U+1F600 less 0x10000 is 0xF600; its upper ten bits give 0xD83D and its lower ten 0xDE00.
        out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
}

StrStoreW &ensurePart(StrStoreW *&part)
{
    if (part == nullptr)
        part = new StrStoreW();
    return *part;
}

} // namespace

// The path array lives as long as the object, so the path methods need no null test.
QvURL::QvURL() : m_path(new PointerArrayManagerT<StrStoreW>()) {}

QvURL::~QvURL()
{
    // Deletes the fragment, password, query and error record; the parts it just empties are
    // deleted below.
    reset();
    delete m_path;
    delete m_host;
    delete m_port;
    delete m_scheme;
    delete m_schemeData;
    delete m_username;
}

void QvURL::reset()
{
    // For these three null means absent, which differs from empty: "?" alone gives an empty query.
    // endAuthorityPart also relies on a null password to find the first colon.
    delete m_fragment;
    m_fragment = nullptr;
    delete m_password;
    m_password = nullptr;
    delete m_query;
    m_query = nullptr;
    emptyPart(m_host);
    emptyPart(m_port);
    emptyPart(m_scheme);
    emptyPart(m_schemeData);
    emptyPart(m_username);
    m_path->deleteAll();
    delete m_errors;
    m_errors = nullptr;
    m_flags = 0;
}

StrStoreW *QvURL::cloneSegment(const StrStoreW *segment)
{
    return new StrStoreW(*segment);
}

void QvURL::copyPath(const QvURL &base)
{
    m_path->copyFrom(*base.m_path, cloneSegment);
}

// Does nothing on an empty path, so surplus ".." segments stop at the root.
void QvURL::removeLastSegment()
{
    if (m_path->getInArray() > 0)
        m_path->remove(m_path->getInArray() - 1);
}

bool QvURL::isRelativeScheme() const
{
    return findRelativeScheme(m_scheme) != nullptr;
}

// Null both for a scheme outside the table and for "file", which has no default port.
const char16_t *QvURL::getDefaultPort() const
{
    const RelativeScheme *row = findRelativeScheme(m_scheme);
    return row ? row->defaultPort : nullptr;
}

void QvURL::addValidationMessage(const char16_t *message)
{
    // The record is created with the first message; until then a null m_errors means that nothing
    // was noted.
    if (m_errors == nullptr)
        m_errors = new ErrorStoreW(0);
    m_errors->appendError(-1, message);
}

bool QvURL::setURL(const char16_t *text, const QvURL *base)
{
    // This also empties a base that is the same object, so base must be another one.
    reset();
    if (text == nullptr)
        return false;
    // A base with an error on record counts as none, so relative text fails instead of inheriting
    // doubtful parts.
    if (base != nullptr && base->m_errors != nullptr && base->m_errors->hasError())
        base = nullptr;
    // Tested before parsing because the letter in "C:\x" would pass as a scheme named "c". When
    // the conversion fails, the text is parsed as it stands.
    if (PathProcessorW::isDrivePath(text, 1)) {
        StrStoreW url;
        if (url.convertPathToFileUrl(text))
            return parseURL(url.getString(), base);
    }
    return parseURL(text, base);
}

bool startsWithRelativeScheme(const char16_t *text)
{
    if (text == nullptr)
        return false;
    const std::u16string_view in(text);
    for (const RelativeScheme &row : kRelativeSchemes) {
        const std::u16string_view scheme(row.scheme);
        // The colon must follow the name at once: "https:" does not match the row "http", whose
        // fifth character would have to be the colon, but matches its own. The size test keeps the
        // index inside the text.
        if (in.size() > scheme.size() && in[scheme.size()] == u':' &&
            compareNoCaseN(text, row.scheme, scheme.size()) == 0)
            return true;
    }
    return false;
}

bool isUrlCodePoint(char32_t c)
{
    if (c < 0x80) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            return true;
        // '%' is not in this list, so callers that allow it test it themselves.
        return c != 0 && std::u16string_view(u"!$&'()*+,-./:;=?@_~").find(
                             static_cast<char16_t>(c)) != std::u16string_view::npos;
    }
    if (c >= 0xA0 && c <= 0xD7FF)
        return true;
    // The gaps leave out the surrogates and the noncharacters from U+FDD0 to U+FDEF.
    if ((c >= 0xE000 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD))
        return true;
    // The last two code points of each plane are noncharacters: 0x1FFFE has the low part 0xFFFE
    // and is refused.
    return c >= 0x10000 && c <= 0x10FFFF && (c & 0xFFFF) <= 0xFFFD;
}

// The state machine of one parseURL run.
class QvURLParser
{
public:
    QvURLParser(QvURL &url, const char16_t *text, const QvURL *base,
                uint32_t queryCodePage = kCodePageUtf8);
    bool run();

private:
    // Four short states, the three for slashes before the authority and RelativePathStart, are
    // handled inside step; the others have a method each.
    enum class State {
        SchemeStart, Scheme, SchemeData, NoScheme, RelativeOrAuthority, Relative,
        RelativeSlash, AuthorityFirstSlash, AuthoritySecondSlash, AuthorityIgnoreSlashes,
        Authority, FileHost, Host, Port, RelativePathStart, RelativePath, Query, Fragment,
    };
    // What the loop does after a state has seen a code point.
    enum class Next { Advance, Reprocess, Continue, Fail };

    // Lies outside the Unicode range, so no input code point can be mistaken for it.
    static constexpr char32_t kEof = 0xFFFFFFFF;

    Next step(char32_t c);
    Next schemeStart(char32_t c);
    Next scheme(char32_t c);
    Next schemeData(char32_t c);
    Next noScheme();
    Next relativeOrAuthority(char32_t c);
    Next relative(char32_t c);
    Next relativeSlash(char32_t c);
    Next authority(char32_t c);
    Next fileHost(char32_t c);
    Next host(char32_t c);
    Next port(char32_t c);
    Next relativePath(char32_t c);
    Next query(char32_t c);
    Next fragment(char32_t c);

    void endAuthorityPart();
    bool setHostFromBuffer();
    void finishPathSegment(char32_t c);
    Next failWith(const char16_t *message);
    void message(const char16_t *text);
    void flushMessages();
    bool isFile() const { return m_url.m_scheme != nullptr && m_url.m_scheme->view() == u"file"; }
    // The two code points after the current one are hexadecimal digits.
    bool percentSequenceFollows() const;
    // The query's bytes as the document's encoding writes them.
    std::string queryBytes() const;
    static bool isTabOrNewline(char32_t c) { return c == u'\t' || c == u'\n' || c == u'\r'; }
    static bool endsAuthority(char32_t c)
    {
        return c == kEof || c == u'/' || c == u'\\' || c == u'?' || c == u'#';
    }

    QvURL &m_url;
    const QvURL *m_base; // not owned; null when there is none
    uint32_t m_queryCodePage;
    // Holds whole code points, so m_pointer counts these and not UTF-16 units.
    std::u32string m_input;
    size_t m_pointer = 0;
    // UTF-16 text of the part being read. A state clears it before it hands over, except fileHost,
    // which leaves a drive letter for the path state.
    std::u16string m_buffer;
    // Messages not yet in the record, joined as the record joins them: adding
    // them one by one would copy the record's text each time.
    std::u16string m_pendingMessages;
    State m_state = State::SchemeStart;
};

QvURLParser::QvURLParser(QvURL &url, const char16_t *text, const QvURL *base,
                         uint32_t queryCodePage)
    : m_url(url), m_base(base), m_queryCodePage(queryCodePage)
{
    // Code points; an unpaired surrogate stays a code point of its own.
    const std::u16string_view in(text);
    for (size_t i = 0; i < in.size(); ++i) {
        const char16_t unit = in[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
            in[i + 1] <= 0xDFFF) {
            // The reverse of appendCodePoint: 0xD83D and 0xDE00 give 0x1F600.
            m_input.push_back(0x10000 + ((unit - 0xD800) << 10) + (in[i + 1] - 0xDC00));
            ++i;
        } else {
            m_input.push_back(unit);
        }
    }
}

bool QvURLParser::run()
{
    // Reprocess shows the same code point to the new state, but at the end of the text it finishes
    // the run just as Advance does. Continue goes round even then, which a state needs after
    // moving m_pointer back.
    for (;;) {
        const char32_t c = m_pointer < m_input.size() ? m_input[m_pointer] : kEof;
        const Next next = step(c);
        if (next == Next::Fail) {
            // Messages reach the record on failure as well, with the fatal one last.
            flushMessages();
            return false;
        }
        // The run ends with the state that saw the end, unless it moved the
        // position back or handed the end straight on to the authority state.
        if (next == Next::Continue)
            continue;
        if (c == kEof) {
            flushMessages();
            return true;
        }
        if (next == Next::Advance)
            ++m_pointer;
    }
}

void QvURLParser::message(const char16_t *text)
{
    if (!m_pendingMessages.empty())
        m_pendingMessages.append(u"; ");
    m_pendingMessages.append(text);
}

void QvURLParser::flushMessages()
{
    if (m_pendingMessages.empty())
        return;
    m_url.addValidationMessage(m_pendingMessages.c_str());
    m_pendingMessages.clear();
}

QvURLParser::Next QvURLParser::step(char32_t c)
{
    switch (m_state) {
    case State::SchemeStart: return schemeStart(c);
    case State::Scheme: return scheme(c);
    case State::SchemeData: return schemeData(c);
    case State::NoScheme: return noScheme();
    case State::RelativeOrAuthority: return relativeOrAuthority(c);
    case State::Relative: return relative(c);
    case State::RelativeSlash: return relativeSlash(c);
    case State::AuthorityFirstSlash:
        if (c == u'/') {
            m_state = State::AuthoritySecondSlash;
            return Next::Advance;
        }
        message(u"missing first '/' in authority");
        m_state = State::AuthorityIgnoreSlashes;
        return Next::Reprocess;
    case State::AuthoritySecondSlash:
        if (c != u'/')
            message(u"missing second '/' in authority");
        m_state = State::AuthorityIgnoreSlashes;
        return c == u'/' ? Next::Advance : Next::Reprocess;
    case State::AuthorityIgnoreSlashes:
        if (c == u'/' || c == u'\\') {
            message(u"encountered bad '/' or '\\' character in authority");
            return Next::Advance;
        }
        m_state = State::Authority;
        return Next::Continue;
    case State::Authority: return authority(c);
    case State::FileHost: return fileHost(c);
    case State::Host: return host(c);
    case State::Port: return port(c);
    // Takes one slash, so that "/a" does not begin with an empty segment. Any other code point is
    // left to the path state.
    case State::RelativePathStart:
        if (c == u'\\')
            message(u"invalid '\\' character at start of relative path (should be '/')");
        m_state = State::RelativePath;
        return (c == u'/' || c == u'\\') ? Next::Advance : Next::Reprocess;
    case State::RelativePath: return relativePath(c);
    case State::Query: return query(c);
    case State::Fragment: return fragment(c);
    }
    return Next::Fail;
}

QvURLParser::Next QvURLParser::failWith(const char16_t *text)
{
    message(text);
    return Next::Fail;
}

// A query of a special scheme's address is written in the encoding of the page that links it
// as browsers write it, a character its encoder does not write as its numeric character
// reference percent-encoded; UTF-16 pages, ws, wss and other schemes write UTF-8.
std::string QvURLParser::queryBytes() const
{
    // The scheme is already stored when the query ends, also when it was taken from the base.
    const StrStoreW *scheme = m_url.m_scheme;
    const bool special = scheme != nullptr && m_url.isRelativeScheme() && scheme->view() != u"ws" &&
                     scheme->view() != u"wss";
    const uint32_t codePage = m_queryCodePage;
    if (!special || codePage == kCodePageUtf8 || codePage == kCodePageUtf16Le ||
        codePage == kCodePageUtf16Be || !isSupportedCodePage(codePage))
        return utf16ToUtf8(m_buffer);
    std::string bytes;
    // Text that encodeQuery cannot handle falls back to UTF-8.
    if (!encodeQuery(m_buffer, codePage, bytes))
        return utf16ToUtf8(m_buffer);
    return bytes;
}

bool QvURLParser::percentSequenceFollows() const
{
    // In "a%4" the sign is at 1 and the size is 3, so 1 + 2 fails the test and the index stays in
    // range.
    return m_pointer + 2 < m_input.size() && isHexDigitChar(m_input[m_pointer + 1]) &&
           isHexDigitChar(m_input[m_pointer + 2]);
}

QvURLParser::Next QvURLParser::schemeStart(char32_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
        m_buffer.push_back(toLowerChar(static_cast<char16_t>(c)));
        m_state = State::Scheme;
        return Next::Advance;
    }
    // A scheme begins with a letter, so anything else is taken as relative text.
    m_state = State::NoScheme;
    return Next::Reprocess;
}

QvURLParser::Next QvURLParser::scheme(char32_t c)
{
    if (c < 0x80 && ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                     (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.')) {
        m_buffer.push_back(toLowerChar(static_cast<char16_t>(c)));
        return Next::Advance;
    }
    // Without a colon the letters read so far were no scheme. Reading starts again at the first
    // code point, and Continue makes that work when the end of the text was what stopped the
    // scheme.
    if (c != u':') {
        m_buffer.clear();
        m_pointer = 0;
        m_state = State::NoScheme;
        return Next::Continue;
    }
    ensurePart(m_url.m_scheme).setStringAndStringLength(m_buffer.c_str(),
                                                       static_cast<int>(m_buffer.size()));
    m_buffer.clear();
    if (m_url.isRelativeScheme())
        m_url.m_flags |= QvURL::kRelativeFlag;
    // The order of the cases matters: "file" has its own way with or without a base, a base of the
    // same scheme lets "http:page" be relative, other table schemes need an authority, and the
    // rest, such as "mailto", is kept as plain scheme data.
    if (isFile()) {
        m_state = State::Relative;
    } else if ((m_url.m_flags & QvURL::kRelativeFlag) && m_base != nullptr &&
               m_base->m_scheme != nullptr && m_base->m_scheme->view() == m_url.m_scheme->view()) {
        m_state = State::RelativeOrAuthority;
    } else if (m_url.m_flags & QvURL::kRelativeFlag) {
        m_state = State::AuthorityFirstSlash;
    } else {
        m_state = State::SchemeData;
    }
    return Next::Advance;
}

QvURLParser::Next QvURLParser::schemeData(char32_t c)
{
    if (c == u'?') {
        // Stored empty at once, so the query counts as present even when nothing follows the '?'.
        ensurePart(m_url.m_query).setString(u"");
        m_state = State::Query;
    } else if (c == u'#') {
        ensurePart(m_url.m_fragment).setString(u"");
        m_state = State::Fragment;
    } else if (c != kEof) {
        if (c != u'%' && !isUrlCodePoint(c))
            message(u"bad character in scheme data section");
        if (c == u'%' && !percentSequenceFollows())
            message(u"bad '%' encoding sequence in scheme data section");
        // Tabs and line breaks are reported above like other bad characters, but they are left out
        // while the others are stored encoded.
        if (!isTabOrNewline(c))
            percentEncodeChar(c, ensurePart(m_url.m_schemeData), true);
    }
    return Next::Advance;
}

QvURLParser::Next QvURLParser::noScheme()
{
    // The empty test is needed because reset empties the scheme and does not delete it.
    if (m_base == nullptr || m_base->m_scheme == nullptr || m_base->m_scheme->isEmpty())
        return failWith(u"base URL not available so can't compute URL");
    if (!m_base->isRelativeScheme())
        return failWith(u"base URL is not a relative scheme so can't compute URL");
    m_state = State::Relative;
    return Next::Reprocess;
}

QvURLParser::Next QvURLParser::relativeOrAuthority(char32_t c)
{
    if (c == u'/' && m_pointer + 1 < m_input.size() && m_input[m_pointer + 1] == u'/') {
        m_state = State::AuthorityIgnoreSlashes;
        ++m_pointer;
        return Next::Advance;
    }
    message(u"missing //");
    m_state = State::Relative;
    return Next::Reprocess;
}

QvURLParser::Next QvURLParser::relative(char32_t c)
{
    m_url.m_flags |= QvURL::kRelativeFlag;
    // Text without a scheme takes that of the base, so from here on isFile() answers for the
    // base's scheme.
    if (!isFile() && m_base != nullptr)
        replacePart(m_url.m_scheme, m_base->m_scheme);
    if (c == u'/' || c == u'\\') {
        if (c == u'\\')
            message(u"invalid backslash ('\\') character (should be '/')");
        m_state = State::RelativeSlash;
        return Next::Advance;
    }
    // Only a "file" URL can come here without a base.
    if (m_base == nullptr)
        return failWith(u"base URL not available so can't compute URL");
    // User name and password are not inherited.
    replacePart(m_url.m_host, m_base->m_host);
    replacePart(m_url.m_port, m_base->m_port);
    m_url.copyPath(*m_base);
    if (c == kEof) {
        // With nothing after the scheme the base's query is kept too, but not its fragment.
        replacePart(m_url.m_query, m_base->m_query);
        return Next::Advance;
    }
    if (c == u'?') {
        ensurePart(m_url.m_query).setString(u"");
        m_state = State::Query;
        return Next::Advance;
    }
    // A lone fragment keeps the base's path and query, while "?x" above keeps the path alone.
    if (c == u'#') {
        replacePart(m_url.m_query, m_base->m_query);
        ensurePart(m_url.m_fragment).setString(u"");
        m_state = State::Fragment;
        return Next::Advance;
    }
    // The base's last segment gives way to the new text: "d" against a/b/c gives a/b/d.
    m_url.removeLastSegment();
    m_state = State::RelativePath;
    return Next::Reprocess;
}

QvURLParser::Next QvURLParser::relativeSlash(char32_t c)
{
    if (c == u'/' || c == u'\\') {
        if (c == u'\\')
            message(u"invalid backslash ('\\') character (should be '/')");
        // Two slashes start a new host. A file URL reads it in a state of its own, since a drive
        // letter may stand there.
        m_state = isFile() ? State::FileHost : State::AuthorityIgnoreSlashes;
        return Next::Advance;
    }
    if (!isFile() && m_base != nullptr) {
        replacePart(m_url.m_host, m_base->m_host);
        replacePart(m_url.m_port, m_base->m_port);
    }
    // The slash is already taken, so RelativePathStart is passed over; it would swallow a second
    // one.
    m_state = State::RelativePath;
    return Next::Reprocess;
}

void QvURLParser::endAuthorityPart()
{
    // The '@' met before belonged to the user information after all, so it is put back in encoded
    // form: for "a@b@h" the second call works on "%40b".
    if (m_url.m_flags & QvURL::kAtFlag) {
        message(u"extra '@' in authority");
        m_buffer.insert(0, u"%40");
    }
    m_url.m_flags |= QvURL::kAtFlag;
    ensurePart(m_url.m_username);
    const std::u16string_view buffer(m_buffer);
    for (size_t i = 0; i < buffer.size(); ++i) {
        char32_t cp = buffer[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < buffer.size() && buffer[i + 1] >= 0xDC00 &&
            buffer[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (buffer[i + 1] - 0xDC00);
            ++i;
        }
        if (isTabOrNewline(cp)) {
            message(u"invalid TAB, LF, or CR character in authority");
            continue;
        }
        if (cp != u'%' && !isUrlCodePoint(cp))
            message(u"invalid character");
        if (cp == u'%') {
            // Checked within the buffer, as m_pointer already stands at the '@' and
            // percentSequenceFollows would look behind it.
            if (i + 2 >= buffer.size() || !isHexDigitChar(buffer[i + 1]) || !isHexDigitChar(buffer[i + 2]))
                message(u"bad '%' encoding sequence in authority");
        }
        // The first colon ends the user name and is not stored. From then on the password exists,
        // so later colons become part of it.
        if (cp == u':' && m_url.m_password == nullptr) {
            m_url.m_password = new StrStoreW();
            continue;
        }
        percentEncodeChar(cp, m_url.m_password ? *m_url.m_password : *m_url.m_username, false);
    }
    m_buffer.clear();
}

QvURLParser::Next QvURLParser::authority(char32_t c)
{
    if (c == u'@') {
        endAuthorityPart();
        return Next::Advance;
    }
    // Until now it was open whether the text was user information or a host. Without a further '@'
    // it is the host, which is read again with its port.
    if (endsAuthority(c)) {
        // Back to the buffer's first code point, which the host state reads next.
        size_t codePoints = 0;
        for (size_t i = 0; i < m_buffer.size(); ++i) {
            if (!(m_buffer[i] >= 0xDC00 && m_buffer[i] <= 0xDFFF && i > 0 &&
                  m_buffer[i - 1] >= 0xD800 && m_buffer[i - 1] <= 0xDBFF))
                ++codePoints;
        }
        m_pointer -= codePoints;
        m_buffer.clear();
        m_state = State::Host;
        return Next::Continue;
    }
    appendCodePoint(m_buffer, c);
    return Next::Advance;
}

bool QvURLParser::setHostFromBuffer()
{
    // parseHost writes to the error record itself, so the messages collected so far must go in
    // first to keep their order.
    flushMessages();
    StrStoreW parsed;
    const bool ok = QvURL::parseHost(parsed, m_buffer.c_str(), &m_url.m_errors);
    m_buffer.clear();
    if (!ok)
        return false;
    ensurePart(m_url.m_host).assignFrom(parsed);
    return true;
}

QvURLParser::Next QvURLParser::fileHost(char32_t c)
{
    if (endsAuthority(c)) {
        if (m_buffer.size() == 2 && m_buffer[0] < 0x80 && isAlphaChar(m_buffer[0]) &&
            (m_buffer[1] == u':' || m_buffer[1] == u'|')) {
            m_state = State::RelativePath;
        } else if (m_buffer.empty()) {
            m_state = State::RelativePathStart;
        } else {
            if (!setHostFromBuffer())
                return Next::Fail;
            m_state = State::RelativePathStart;
        }
        return Next::Reprocess;
    }
    if (isTabOrNewline(c)) {
        message(u"invalid TAB, LF, or CR character in file host");
        return Next::Advance;
    }
    appendCodePoint(m_buffer, c);
    return Next::Advance;
}

QvURLParser::Next QvURLParser::host(char32_t c)
{
    // Inside brackets a colon belongs to an IPv6 address: in "[::1]:80" just the last one starts
    // the port.
    if (c == u':' && (m_url.m_flags & QvURL::kBracketFlag) == 0) {
        if (!setHostFromBuffer())
            return Next::Fail;
        m_state = State::Port;
        return Next::Advance;
    }
    if (endsAuthority(c)) {
        if (!setHostFromBuffer())
            return Next::Fail;
        m_state = State::RelativePathStart;
        return Next::Reprocess;
    }
    if (isTabOrNewline(c)) {
        message(u"invalid TAB, LF, or CR character in hostname");
        return Next::Advance;
    }
    if (c == u'[')
        m_url.m_flags |= QvURL::kBracketFlag;
    else if (c == u']')
        m_url.m_flags &= ~QvURL::kBracketFlag;
    appendCodePoint(m_buffer, c);
    return Next::Advance;
}

QvURLParser::Next QvURLParser::port(char32_t c)
{
    if (c >= u'0' && c <= u'9') {
        m_buffer.push_back(static_cast<char16_t>(c));
        return Next::Advance;
    }
    if (endsAuthority(c)) {
        const size_t zeros = m_buffer.find_first_not_of(u'0');
        const size_t strip = zeros == std::u16string::npos ? m_buffer.size() : zeros;
        // Strips leading zeros but leaves one digit: "0080" becomes "80" and "000" becomes "0". An
        // empty port strips nothing.
        m_buffer.erase(0, std::min(strip, m_buffer.empty() ? 0 : m_buffer.size() - 1));
        const char16_t *defaultPort = m_url.getDefaultPort();
        if (defaultPort != nullptr && m_buffer == defaultPort)
            m_buffer.clear();
        ensurePart(m_url.m_port).setStringAndStringLength(m_buffer.c_str(),
                                                         static_cast<int>(m_buffer.size()));
        m_buffer.clear();
        m_state = State::RelativePathStart;
        return Next::Reprocess;
    }
    if (isTabOrNewline(c)) {
        message(u"invalid TAB, LF, or CR character in port");
        return Next::Advance;
    }
    // Unlike a bad character in the path, this cannot be encoded and kept, so the whole parse
    // fails.
    return failWith(u"invalid character in port; fatal error");
}

void QvURLParser::finishPathSegment(char32_t c)
{
    // Encoded dots mean the same as plain ones and must be recognised before the segment is
    // judged.
    if (compareNoCase(m_buffer.c_str(), u"%2e") == 0)
        m_buffer = u".";
    else if (compareNoCase(m_buffer.c_str(), u".%2e") == 0 ||
             compareNoCase(m_buffer.c_str(), u"%2e.") == 0 ||
             compareNoCase(m_buffer.c_str(), u"%2e%2e") == 0)
        m_buffer = u"..";
    const bool separator = c == u'/' || c == u'\\';
    PointerArrayManagerT<StrStoreW> &path = *m_url.m_path;
    if (m_buffer == u"..") {
        m_url.removeLastSegment();
        // When the path ends here, an empty segment keeps the final slash: "/a/b/.." gives "a" and
        // an empty segment, while "/a/b/../c" gives "a" and "c".
        if (!separator)
            path.add(new StrStoreW());
    } else if (m_buffer == u".") {
        if (!separator)
            path.add(new StrStoreW());
    } else {
        // The old spelling "C|" of a drive becomes "C:", and only as the first segment of a file
        // URL.
        if (isFile() && path.getInArray() == 0 && m_buffer.size() == 2 && m_buffer[0] < 0x80 &&
            isAlphaChar(m_buffer[0]) && m_buffer[1] == u'|')
            m_buffer[1] = u':';
        path.add(new StrStoreW(std::u16string_view(m_buffer)));
    }
    m_buffer.clear();
}

QvURLParser::Next QvURLParser::relativePath(char32_t c)
{
    if (endsAuthority(c)) {
        if (c == u'\\')
            message(u"invalid backslash ('\\') character in path (should be '/')");
        // Uses the buffer before the state changes. At '?' and '#' the segment is closed just as
        // at the end of the text.
        finishPathSegment(c);
        if (c == u'?') {
            ensurePart(m_url.m_query).setString(u"");
            m_state = State::Query;
        } else if (c == u'#') {
            ensurePart(m_url.m_fragment).setString(u"");
            m_state = State::Fragment;
        }
        return Next::Advance;
    }
    if (isTabOrNewline(c)) {
        message(u"invalid TAB, LF, or CR character in path");
        return Next::Advance;
    }
    // These characters are reported but still stored, encoded where percentEncodeChar asks for it.
    if (!isUrlCodePoint(c)) {
        if (c == u'<')
            message(u"invalid '<' character in path");
        else if (c == u'>')
            message(u"invalid '>' character in path");
        else if (c != u'%')
            message(u"invalid URL character in path");
    }
    if (c == u'%' && !percentSequenceFollows())
        message(u"bad '%' encoding sequence in path");
    StrStoreW encoded;
    percentEncodeChar(c, encoded, false);
    // The buffer holds encoded text, so finishPathSegment stores it without encoding it again.
    m_buffer.append(encoded.view());
    return Next::Advance;
}

QvURLParser::Next QvURLParser::query(char32_t c)
{
    if (c == kEof || c == u'#') {
        // The query is gathered raw and converted in one go, because its bytes depend on the
        // page's encoding.
        const std::string bytes = queryBytes();
        if (!bytes.empty()) {
            StrStoreW &query = ensurePart(m_url.m_query);
            constexpr char16_t kHex[] = u"0123456789ABCDEF";
            for (const char byte : bytes) {
                const auto b = static_cast<unsigned char>(byte);
                // A space becomes "%20", and in UTF-8 an e with acute, the bytes C3 A9, becomes
                // "%C3%A9". '%' itself passes, so sequences already in the text are not encoded
                // twice.
                if (b < 0x21 || b > 0x7E || b == 0x22 || b == 0x23 || b == 0x3C || b == 0x3E ||
                    b == 0x60) {
                    const char16_t escaped[] = {u'%', kHex[b >> 4], kHex[b & 0xF]};
                    query.append(escaped, 3);
                } else {
                    query.appendChar(static_cast<char16_t>(b));
                }
            }
        }
        m_buffer.clear();
        if (c == u'#') {
            ensurePart(m_url.m_fragment).setString(u"");
            m_state = State::Fragment;
        }
        return Next::Advance;
    }
    if (isTabOrNewline(c)) {
        message(u"invalid TAB, LF, or CR character in query");
        return Next::Advance;
    }
    if (c != u'%' && !isUrlCodePoint(c))
        message(u"invalid URL character in query");
    if (c == u'%' && !percentSequenceFollows())
        message(u"bad '%' encoding sequence in query");
    appendCodePoint(m_buffer, c);
    return Next::Advance;
}

QvURLParser::Next QvURLParser::fragment(char32_t c)
{
    // The end must be caught first, as the code below would report and store it as a character.
    if (c == kEof)
        return Next::Advance;
    if (isTabOrNewline(c)) {
        message(u"invalid TAB, LF, or CR character in fragment");
        return Next::Advance;
    }
    if (c != u'%' && !isUrlCodePoint(c))
        message(u"invalid URL character in fragment");
    if (c == u'%' && !percentSequenceFollows())
        message(u"bad '%' encoding sequence in fragment");
    // Written straight to the part without m_buffer, so there is nothing to finish at the end of
    // the text.
    percentEncodeChar(c, ensurePart(m_url.m_fragment), true);
    return Next::Advance;
}

// False means a null text or a failed run; messages alone do not make it false. What is taken from
// the base is copied, so base has to live just for this call.
bool QvURL::parseURL(const char16_t *text, const QvURL *base, uint32_t queryCodePage)
{
    if (text == nullptr)
        return false;
    QvURLParser parser(*this, text, base, queryCodePage);
    return parser.run();
}
