#include "platform/registryhive_p.h"

#include "platform/charclass.h"
#include "platform/utf.h"

#include <algorithm>
#include <optional>

namespace registryfile {

namespace {

constexpr std::u16string_view kHeader = u"Windows Registry Editor Version 5.00";
constexpr std::u16string_view kOldHeader = u"REGEDIT4";
constexpr size_t kWrapColumn = 77;

using Node = RegistryHive::Node;

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// As startsWithNoCase, folding only where the texts differ.
bool startsWithFolded(std::u16string_view text, std::u16string_view prefix)
{
    return text.size() >= prefix.size() && compareNames(text.substr(0, prefix.size()), prefix) == 0;
}

std::u16string_view trimmed(std::u16string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Reads a quoted text starting at text[pos] == '"'; pos ends after the closing quote. The
// text is a view of the line when it has no escapes, else of room. False when the text has
// no closing quote.
bool readQuoted(std::u16string_view text, size_t &pos, std::u16string &room,
                std::u16string_view &unquoted)
{
    size_t special = pos + 1;
    while (special < text.size() && text[special] != u'"' && text[special] != u'\\')
        ++special;
    if (special < text.size() && text[special] == u'"') {
        unquoted = text.substr(pos + 1, special - pos - 1);
        pos = special + 1;
        return true;
    }
    std::u16string &out = room;
    out.clear();
    for (++pos; pos < text.size(); ++pos) {
        // The plain run up to the next quote or backslash in one go.
        size_t special = pos;
        while (special < text.size() && text[special] != u'"' && text[special] != u'\\')
            ++special;
        if (special != pos) {
            out.append(text.substr(pos, special - pos));
            if (special == text.size()) {
                pos = text.size();
                break;
            }
            pos = special;
        }
        char16_t c = text[pos];
        if (c == u'"') {
            ++pos;
            unquoted = out;
            return true;
        }
        if (c == u'\\' && pos + 1 < text.size()) {
            char16_t next = text[++pos];
            if (next == u'n')
                out += u'\n';
            else if (next == u'r')
                out += u'\r';
            else if (next == u'\\' || next == u'"')
                out += next;
            else {
                // Hand-written files often hold single backslashes in paths.
                out += u'\\';
                out += next;
            }
            continue;
        }
        out += c;
    }
    return false;
}

std::optional<std::vector<uint8_t>> readHexBytes(std::u16string_view text)
{
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < text.size() && isBlank(text[pos]))
            ++pos;
    };
    skipBlanks();
    if (pos == text.size())
        return bytes;
    bytes.reserve(text.size() / 3 + 1);
    for (;;) {
        skipBlanks();
        int high = pos < text.size() ? hexDigitValue(text[pos]) : -1;
        int low = pos + 1 < text.size() ? hexDigitValue(text[pos + 1]) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
        pos += 2;
        skipBlanks();
        if (pos == text.size())
            return bytes;
        if (text[pos] != u',')
            return std::nullopt;
        ++pos;
    }
}

struct ParsedData
{
    bool deletion = false;
    RegistryValue value;
};

// Reads "-", a quoted text, dword: or hex data into parsed; false with problem set otherwise.
// quoted is room for a text's unescaped form.
bool readData(std::u16string_view text, ParsedData &parsed, std::u16string &quoted,
              std::u16string_view &problem)
{
    const std::u16string_view data = trimmed(text);
    if (data == u"-") {
        parsed.deletion = true;
        return true;
    }
    if (!data.empty() && data[0] == u'"') {
        size_t pos = 0;
        std::u16string_view text;
        if (!readQuoted(data, pos, quoted, text)) {
            problem = u"text without its closing quote";
            return false;
        }
        if (!trimmed(data.substr(pos)).empty()) {
            problem = u"unexpected characters after the text";
            return false;
        }
        parsed.value = RegistryValue::fromText(RegistryType::String, text);
        return true;
    }
    if (startsWithFolded(data, u"dword:")) {
        std::u16string_view digits = data.substr(6);
        constexpr std::u16string_view kBadDword = u"a dword needs 1 to 8 hex digits";
        uint32_t number = 0;
        if (digits.empty() || digits.size() > 8) {
            problem = kBadDword;
            return false;
        }
        for (char16_t c : digits) {
            int digit = hexDigitValue(c);
            if (digit < 0) {
                problem = kBadDword;
                return false;
            }
            number = number * 16 + static_cast<uint32_t>(digit);
        }
        parsed.value = RegistryValue::fromDword(number);
        return true;
    }
    if (startsWithFolded(data, u"hex")) {
        size_t pos = 3;
        uint32_t type = static_cast<uint32_t>(RegistryType::Binary);
        if (pos < data.size() && data[pos] == u'(') {
            constexpr std::u16string_view kBadType = u"bad hex type";
            size_t close = data.find(u')', pos);
            if (close == std::u16string_view::npos || close == pos + 1 || close > pos + 9) {
                problem = kBadType;
                return false;
            }
            type = 0;
            for (size_t i = pos + 1; i < close; ++i) {
                int digit = hexDigitValue(data[i]);
                if (digit < 0) {
                    problem = kBadType;
                    return false;
                }
                type = type * 16 + static_cast<uint32_t>(digit);
            }
            pos = close + 1;
        }
        if (pos >= data.size() || data[pos] != u':') {
            problem = u"unknown value data";
            return false;
        }
        std::optional<std::vector<uint8_t>> bytes = readHexBytes(data.substr(pos + 1));
        if (!bytes) {
            problem = u"bad hex bytes";
            return false;
        }
        parsed.value.type = static_cast<RegistryType>(type);
        parsed.value.data = std::move(*bytes);
        return true;
    }
    problem = u"unknown value data";
    return false;
}

std::u16string lineProblem(size_t line, std::u16string_view problem)
{
    return u"line " + utf8ToUtf16(std::to_string(line)) + u": " + std::u16string(problem);
}

// One line of the file, decoded; a line that is not valid UTF-8 or holds a 0 byte is not text.
struct Line
{
    std::u16string_view text; // into the decoded file
    bool isText = true;
};

// Splits the bytes into lines (LF or CRLF) and decodes each into text, which the lines view
// and which must hold a unit for each byte.
std::vector<Line> decodeLines(std::string_view bytes, char16_t *text)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    std::vector<Line> lines;
    lines.reserve(bytes.size() / 32 + 1);
    while (!bytes.empty()) {
        const size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.find('\0') != std::string_view::npos) {
            lines.push_back({{}, false});
            continue;
        }
        CodecFaults faults;
        const size_t units = utf8ToUtf16(line, text, &faults);
        lines.push_back({std::u16string_view(text, units), faults.count == 0});
        text += units;
    }
    return lines;
}

} // namespace

std::u16string_view takePathPart(std::u16string_view &path)
{
    while (!path.empty()) {
        const size_t slash = path.find(u'\\');
        const std::u16string_view part = path.substr(0, slash);
        path.remove_prefix(slash == std::u16string_view::npos ? path.size() : slash + 1);
        if (!part.empty())
            return part;
    }
    return {};
}

void appendNormalPath(std::u16string &out, std::u16string_view path)
{
    // Paths are mostly normal already: they go on whole.
    bool normal = path.empty() || (path.front() != u'\\' && path.back() != u'\\');
    for (size_t i = 1; normal && i < path.size(); ++i)
        normal = path[i] != u'\\' || path[i - 1] != u'\\';
    if (normal) {
        if (!out.empty() && !path.empty())
            out += u'\\';
        out += path;
        return;
    }
    out.reserve(out.size() + path.size());
    for (std::u16string_view part = takePathPart(path); !part.empty(); part = takePathPart(path)) {
        if (!out.empty())
            out += u'\\';
        out += part;
    }
}

bool isStorableKeyName(std::u16string_view name)
{
    return !name.empty() && isStorableKeyPath(name);
}

bool isStorableKeyPath(std::u16string_view path)
{
    return std::none_of(path.begin(), path.end(),
                        [](char16_t c) { return c < 0x20 || c == 0x7F; });
}

Node *findChild(Node &node, std::u16string_view name)
{
    auto found = node.keys.find(name);
    return found == node.keys.end() ? nullptr : found->second.get();
}

Node *findNode(Node &root, std::u16string_view path)
{
    Node *node = &root;
    for (std::u16string_view part = takePathPart(path); node != nullptr && !part.empty();
         part = takePathPart(path))
        node = findChild(*node, part);
    return node;
}

Node *parentNode(Node &root, std::u16string_view path, std::u16string_view &last)
{
    Node *node = &root;
    last = takePathPart(path);
    for (std::u16string_view next = takePathPart(path); node != nullptr && !next.empty();
         next = takePathPart(path)) {
        node = findChild(*node, last);
        last = next;
    }
    return last.empty() ? nullptr : node;
}

namespace {

// Where the name is or would go in the map: files list names in order, so a name after the
// last one goes in without a search.
template <class Map> typename Map::iterator placeOf(Map &map, std::u16string_view name)
{
    if (map.empty() || compareNames(map.rbegin()->first, name) < 0)
        return map.end();
    return map.lower_bound(name);
}

// Whether at holds the name (in any spelling).
template <class Map>
bool holdsName(const Map &map, typename Map::const_iterator at, std::u16string_view name)
{
    return at != map.end() && compareNames(at->first, name) == 0;
}

using Values = decltype(Node::values);

// The value at, with its name spelled as given.
Values::iterator respelled(Values &values, Values::iterator at, std::u16string_view name)
{
    if (at->first == name)
        return at;
    auto handle = values.extract(at);
    handle.key() = name;
    return values.insert(std::move(handle)).position;
}

} // namespace

Node &childNode(Node &node, std::u16string_view name)
{
    auto at = placeOf(node.keys, name);
    if (holdsName(node.keys, at, name))
        return *at->second;
    auto child = std::make_unique<Node>();
    child->name = name;
    return *node.keys.emplace_hint(at, child->name, std::move(child))->second;
}

Node &makeNode(Node &root, std::u16string_view path)
{
    Node *node = &root;
    for (std::u16string_view part = takePathPart(path); !part.empty(); part = takePathPart(path))
        node = &childNode(*node, part);
    return *node;
}

bool storeValue(Node &node, std::u16string_view name, const RegistryValue &value)
{
    auto at = placeOf(node.values, name);
    if (!holdsName(node.values, at, name)) {
        node.values.emplace_hint(at, name, value);
        // A new unnamed value of no type and no data does not count as a change of the file.
        return !name.empty() || !(value == RegistryValue());
    }
    if (at->first == name && at->second == value)
        return false;
    respelled(node.values, at, name)->second = value;
    return true;
}

bool eraseChild(Node &parent, std::u16string_view name)
{
    auto found = parent.keys.find(name);
    if (found == parent.keys.end())
        return false;
    parent.keys.erase(found);
    return true;
}

namespace {

// Reads a file's lines into a tree, noting each problem with its line number.
class FileReader
{
public:
    FileReader(std::string_view bytes, std::u16string_view rootName, Node &root)
        : m_rootName(rootName), m_root(root),
          m_text(std::make_unique_for_overwrite<char16_t[]>(bytes.size())),
          m_lines(decodeLines(bytes, m_text.get()))
    {
    }
    std::vector<std::u16string> read();

private:
    void report(std::u16string_view problem)
    {
        m_problems.push_back(lineProblem(m_lineNumber, problem));
    }
    void readKeyLine(std::u16string_view line);
    // The key at path, made when missing.
    Node &keyNode(std::u16string_view path);
    void readValueLine(std::u16string_view line);
    // The value's data, with hex data that goes on over lines ending in '\' joined; false
    // when the data is cut off.
    bool joinHexData(std::u16string_view &data);

    const std::u16string_view m_rootName;
    Node &m_root;
    std::unique_ptr<char16_t[]> m_text; // the decoded file; the lines view it
    const std::vector<Line> m_lines;
    size_t m_index = 0;           // of the line being read
    size_t m_lineNumber = 0;      // 1-based, of the line a key or value starts on
    Node *m_current = nullptr;    // the key values go to; null after a deletion or a bad key
    // The keys along the last key line's path, by where their names end in it: keys come
    // parent first, so the next path mostly goes on from one of them. Emptied by a deletion.
    struct TrailStep
    {
        size_t end;
        Node *node;
    };
    std::vector<TrailStep> m_trail;
    std::u16string_view m_trailPath;
    bool m_inDeletedKey = false;  // values after a key deletion are dropped without a word
    std::u16string m_nameRoom;    // a value name unescaped
    std::u16string m_quoted;      // a quoted text unescaped
    std::u16string m_joined;      // hex data joined from its lines
    std::vector<std::u16string> m_problems;
};

std::vector<std::u16string> FileReader::read()
{
    for (m_index = 0; m_index < m_lines.size(); ++m_index) {
        m_lineNumber = m_index + 1;
        if (!m_lines[m_index].isText) {
            report(u"not UTF-8 text");
            continue;
        }
        const std::u16string_view line = trimmed(m_lines[m_index].text);
        if (line.empty() || line[0] == u';' || line == kHeader || line == kOldHeader)
            continue;
        if (line[0] == u'[')
            readKeyLine(line);
        else
            readValueLine(line);
    }
    return std::move(m_problems);
}

void FileReader::readKeyLine(std::u16string_view line)
{
    m_current = nullptr;
    m_inDeletedKey = false;
    const size_t close = line.rfind(u']');
    if (close == std::u16string_view::npos || close + 1 != line.size()) {
        report(u"key line without its closing ']'");
        return;
    }
    std::u16string_view path = line.substr(1, close - 1);
    const bool deletion = !path.empty() && path[0] == u'-';
    if (deletion)
        path.remove_prefix(1);
    const bool underRoot =
        startsWithFolded(path, m_rootName) &&
        (path.size() == m_rootName.size() || path[m_rootName.size()] == u'\\');
    if (!underRoot || !isStorableKeyPath(path.substr(m_rootName.size()))) {
        report(u"key outside " + std::u16string(m_rootName));
        return;
    }
    path.remove_prefix(m_rootName.size());
    if (!deletion) {
        m_current = &keyNode(path);
        return;
    }
    m_inDeletedKey = true;
    m_trail.clear();
    std::u16string_view last;
    Node *parent = parentNode(m_root, path, last);
    if (last.empty()) {
        m_root.keys.clear();
        m_root.values.clear();
    } else if (parent != nullptr) {
        eraseChild(*parent, last);
    }
}

Node &FileReader::keyNode(std::u16string_view path)
{
    // The same text up to the end of a name is the same key.
    while (!m_trail.empty()) {
        const size_t end = m_trail.back().end;
        if (end <= path.size() && (end == path.size() || path[end] == u'\\') &&
            path.substr(0, end) == m_trailPath.substr(0, end))
            break;
        m_trail.pop_back();
    }
    Node *node = m_trail.empty() ? &m_root : m_trail.back().node;
    size_t pos = m_trail.empty() ? 0 : m_trail.back().end;
    for (;;) {
        while (pos < path.size() && path[pos] == u'\\')
            ++pos;
        if (pos == path.size())
            break;
        const size_t end = std::min(path.find(u'\\', pos), path.size());
        node = &childNode(*node, path.substr(pos, end - pos));
        m_trail.push_back({end, node});
        pos = end;
    }
    m_trailPath = path;
    return *node;
}

bool FileReader::joinHexData(std::u16string_view &data)
{
    if (data.empty() || data.back() != u'\\' || !startsWithFolded(trimmed(data), u"hex"))
        return true;
    m_joined.assign(data);
    while (!m_joined.empty() && m_joined.back() == u'\\') {
        m_joined.pop_back();
        if (m_index + 1 >= m_lines.size() || !m_lines[m_index + 1].isText)
            return false;
        m_joined += trimmed(m_lines[++m_index].text);
    }
    data = m_joined;
    return true;
}

// "name"=data or @=data.
void FileReader::readValueLine(std::u16string_view line)
{
    size_t pos = 0;
    std::u16string_view name;
    if (line[0] == u'@') {
        pos = 1;
    } else if (line[0] != u'"') {
        report(u"neither a key nor a value");
        return;
    } else if (!readQuoted(line, pos, m_nameRoom, name)) {
        report(u"value name without its closing quote");
        return;
    }
    while (pos < line.size() && isBlank(line[pos]))
        ++pos;
    if (pos >= line.size() || line[pos] != u'=') {
        report(u"value without '='");
        return;
    }
    std::u16string_view data = line.substr(pos + 1);
    ParsedData parsed;
    std::u16string_view problem;
    if (!joinHexData(data)) {
        report(u"hex data cut off");
        return;
    }
    if (!readData(data, parsed, m_quoted, problem)) {
        report(problem);
        return;
    }
    if (m_current == nullptr) {
        if (!m_inDeletedKey)
            report(u"value before any key");
        return;
    }
    Values &values = m_current->values;
    auto at = placeOf(values, name);
    if (parsed.deletion) {
        if (holdsName(values, at, name))
            values.erase(at);
    } else if (holdsName(values, at, name)) {
        respelled(values, at, name)->second = std::move(parsed.value);
    } else {
        values.emplace_hint(at, name, std::move(parsed.value));
    }
}

} // namespace

std::vector<std::u16string> parse(std::string_view bytes, std::u16string_view rootName, Node &root)
{
    return FileReader(bytes, rootName, root).read();
}

namespace {

void appendUtf8(std::string &out, std::u16string_view text)
{
    const size_t start = out.size();
    out.resize(start + text.size() * 3);
    out.resize(start + utf16ToUtf8(text, out.data() + start));
}

// The text in quotes with its quotes, backslashes and line breaks escaped, as UTF-8.
void appendQuoted(std::string &out, std::u16string_view text)
{
    // Room for the worst case (three bytes a unit), written through a pointer and cut back.
    const size_t start = out.size();
    out.resize(start + text.size() * 3 + 2);
    char *write = out.data() + start;
    *write++ = '"';
    for (size_t i = 0; i < text.size();) {
        // Printable ASCII but quote and backslash, the most of any text, one byte a unit.
        while (i < text.size() && text[i] >= 0x20 && text[i] < 0x80 && text[i] != u'"' &&
               text[i] != u'\\')
            *write++ = static_cast<char>(text[i++]);
        if (i == text.size())
            break;
        const char16_t c = text[i];
        if (c >= 0x80) {
            size_t end = i + 1;
            while (end < text.size() && text[end] >= 0x80)
                ++end;
            write += utf16ToUtf8(text.substr(i, end - i), write);
            i = end;
            continue;
        }
        const char escaped = c == u'\\' || c == u'"' ? static_cast<char>(c)
                             : c == u'\n'            ? 'n'
                             : c == u'\r'            ? 'r'
                                                     : 0;
        if (escaped != 0) {
            *write++ = '\\';
            *write++ = escaped;
        } else {
            *write++ = static_cast<char>(c);
        }
        ++i;
    }
    *write++ = '"';
    out.resize(static_cast<size_t>(write - out.data()));
}

// True when the text survives quoting: no 0 or other control characters but
// tab and line breaks, and no unpaired surrogates (UTF-8 cannot carry them).
bool isQuotable(std::u16string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0x7F)
            return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// Into text, the text of a REG_SZ whose data is exactly its text and one terminating 0;
// false for any other value.
bool plainText(const RegistryValue &value, std::u16string &text)
{
    const std::vector<uint8_t> &data = value.data;
    if (value.type != RegistryType::String || data.size() < 2 || data.size() % 2 ||
        data[data.size() - 2] != 0 || data[data.size() - 1] != 0)
        return false;
    text.resize(data.size() / 2 - 1);
    for (size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
        if (text[i] == 0)
            return false;
    }
    return isQuotable(text);
}

void appendHexByte(std::string &out, uint8_t byte)
{
    constexpr char kDigits[] = "0123456789abcdef";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
}

// Appends the value's line; text is room for a text value's characters.
void appendValueLine(std::string &out, std::u16string_view name, const RegistryValue &value,
                     std::u16string &text)
{
    const size_t lineStart = out.size();
    if (name.empty())
        out += '@';
    else
        appendQuoted(out, name);
    out += '=';
    if (plainText(value, text)) {
        appendQuoted(out, text);
        return;
    }
    if (value.type == RegistryType::Dword && value.data.size() == 4) {
        out += "dword:";
        for (size_t i = 4; i-- > 0;)
            appendHexByte(out, value.data[i]);
        return;
    }
    if (value.type == RegistryType::Binary) {
        out += "hex:";
    } else {
        char type[16];
        snprintf(type, sizeof type, "hex(%x):", static_cast<unsigned>(value.type));
        out += type;
    }
    size_t column = out.size() - lineStart;
    for (size_t i = 0; i < value.data.size(); ++i) {
        if (i > 0) {
            out += ',';
            ++column;
            if (column + 3 > kWrapColumn) {
                out += "\\\n  ";
                column = 2;
            }
        }
        appendHexByte(out, value.data[i]);
        column += 2;
    }
}

void serializeNode(const Node &node, std::u16string &path, bool isRoot, std::string &out,
                   std::u16string &text)
{
    if (!isRoot || !node.values.empty()) {
        out += '[';
        appendUtf8(out, path);
        out += "]\n";
        for (const auto &[name, value] : node.values) {
            appendValueLine(out, name, value, text);
            out += '\n';
        }
        out += '\n';
    }
    const size_t pathLength = path.size();
    for (const auto &[name, child] : node.keys) {
        path += u'\\';
        path += child->name;
        serializeNode(*child, path, false, out, text);
        path.resize(pathLength);
    }
}

} // namespace

std::string serialize(const Node &root, std::u16string_view rootName)
{
    std::string out = utf16ToUtf8(kHeader);
    out += "\n\n";
    std::u16string path(rootName);
    std::u16string text;
    serializeNode(root, path, true, out, text);
    return out;
}

} // namespace registryfile
