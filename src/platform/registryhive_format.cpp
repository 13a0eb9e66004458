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

std::u16string trimmed(std::u16string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return std::u16string(text.substr(begin, end - begin));
}

// Reads a quoted text starting at text[pos] == '"'; pos ends after the closing quote.
std::optional<std::u16string> readQuoted(std::u16string_view text, size_t &pos)
{
    std::u16string out;
    for (++pos; pos < text.size(); ++pos) {
        // The plain run up to the next quote or backslash in one go.
        const size_t special = text.find_first_of(u"\"\\", pos);
        if (special != pos) {
            out.append(text.substr(pos, special - pos));
            if (special == std::u16string_view::npos) {
                pos = text.size();
                break;
            }
            pos = special;
        }
        char16_t c = text[pos];
        if (c == u'"') {
            ++pos;
            return out;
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
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> readHexBytes(std::u16string_view text)
{
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t'))
            ++pos;
    };
    skipBlanks();
    if (pos == text.size())
        return bytes;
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

std::optional<ParsedData> readData(std::u16string_view text, std::u16string &problem)
{
    ParsedData parsed;
    std::u16string data = trimmed(text);
    if (data == u"-") {
        parsed.deletion = true;
        return parsed;
    }
    if (!data.empty() && data[0] == u'"') {
        size_t pos = 0;
        std::optional<std::u16string> quoted = readQuoted(data, pos);
        if (!quoted) {
            problem = u"text without its closing quote";
            return std::nullopt;
        }
        if (!trimmed(std::u16string_view(data).substr(pos)).empty()) {
            problem = u"unexpected characters after the text";
            return std::nullopt;
        }
        parsed.value = RegistryValue::fromText(RegistryType::String, *quoted);
        return parsed;
    }
    if (startsWithNoCase(data, u"dword:")) {
        std::u16string_view digits = std::u16string_view(data).substr(6);
        uint32_t number = 0;
        if (digits.empty() || digits.size() > 8) {
            problem = u"a dword needs 1 to 8 hex digits";
            return std::nullopt;
        }
        for (char16_t c : digits) {
            int digit = hexDigitValue(c);
            if (digit < 0) {
                problem = u"a dword needs 1 to 8 hex digits";
                return std::nullopt;
            }
            number = number * 16 + static_cast<uint32_t>(digit);
        }
        parsed.value = RegistryValue::fromDword(number);
        return parsed;
    }
    if (startsWithNoCase(data, u"hex")) {
        size_t pos = 3;
        uint32_t type = static_cast<uint32_t>(RegistryType::Binary);
        if (pos < data.size() && data[pos] == u'(') {
            size_t close = data.find(u')', pos);
            if (close == std::u16string::npos || close == pos + 1 || close > pos + 9) {
                problem = u"bad hex type";
                return std::nullopt;
            }
            type = 0;
            for (size_t i = pos + 1; i < close; ++i) {
                int digit = hexDigitValue(data[i]);
                if (digit < 0) {
                    problem = u"bad hex type";
                    return std::nullopt;
                }
                type = type * 16 + static_cast<uint32_t>(digit);
            }
            pos = close + 1;
        }
        if (pos >= data.size() || data[pos] != u':') {
            problem = u"unknown value data";
            return std::nullopt;
        }
        std::optional<std::vector<uint8_t>> bytes =
            readHexBytes(std::u16string_view(data).substr(pos + 1));
        if (!bytes) {
            problem = u"bad hex bytes";
            return std::nullopt;
        }
        parsed.value.type = static_cast<RegistryType>(type);
        parsed.value.data = std::move(*bytes);
        return parsed;
    }
    problem = u"unknown value data";
    return std::nullopt;
}

std::u16string lineProblem(size_t line, std::u16string_view problem)
{
    return u"line " + utf8ToUtf16(std::to_string(line)) + u": " + std::u16string(problem);
}

// Splits the bytes into lines, decoding UTF-8; a line that is not valid UTF-8
// or holds a 0 byte is reported and given as nullopt.
std::vector<std::optional<std::u16string>> decodeLines(std::string_view bytes)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    std::vector<std::optional<std::u16string>> lines;
    while (!bytes.empty()) {
        size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.find('\0') != std::string_view::npos) {
            lines.emplace_back(std::nullopt);
            continue;
        }
        // Most lines are ASCII, which decodes unit for unit and needs no check.
        if (std::all_of(line.begin(), line.end(), [](char c) { return (c & 0x80) == 0; })) {
            lines.emplace_back(std::u16string(line.begin(), line.end()));
            continue;
        }
        std::u16string decoded = utf8ToUtf16(line);
        if (utf16ToUtf8(decoded) != line)
            lines.emplace_back(std::nullopt);
        else
            lines.emplace_back(std::move(decoded));
    }
    return lines;
}

} // namespace

std::u16string foldName(std::u16string_view name)
{
    std::u16string out;
    foldNameInto(out, name);
    return out;
}

std::u16string_view foldNameInto(std::u16string &buffer, std::u16string_view name)
{
    buffer.assign(name);
    for (char16_t &c : buffer)
        c = foldCase(c);
    return buffer;
}

namespace {

// The path's next name, taken off its front; empty names (stray separators) are skipped, and
// an empty result means the path is used up.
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

} // namespace

std::vector<std::u16string> splitPath(std::u16string_view path)
{
    std::vector<std::u16string> parts;
    for (std::u16string_view part = takePathPart(path); !part.empty(); part = takePathPart(path))
        parts.emplace_back(part);
    return parts;
}

bool isStorableKeyName(std::u16string_view name)
{
    if (name.empty())
        return false;
    for (char16_t c : name) {
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

namespace {

// The node's key of that name; null when it has none. folded is room for the folded name.
Node *childNamed(Node &node, std::u16string_view name, std::u16string &folded)
{
    auto found = node.keys.find(foldNameInto(folded, name));
    return found == node.keys.end() ? nullptr : found->second.get();
}

} // namespace

Node *findNode(Node &root, const std::vector<std::u16string> &path)
{
    Node *node = &root;
    std::u16string folded;
    for (auto part = path.begin(); node != nullptr && part != path.end(); ++part)
        node = childNamed(*node, *part, folded);
    return node;
}

Node *findNode(Node &root, std::u16string_view path)
{
    Node *node = &root;
    std::u16string folded;
    for (std::u16string_view part = takePathPart(path); node != nullptr && !part.empty();
         part = takePathPart(path))
        node = childNamed(*node, part, folded);
    return node;
}

Node &makeNode(Node &root, const std::vector<std::u16string> &path)
{
    Node *node = &root;
    for (const std::u16string &part : path) {
        std::unique_ptr<Node> &child = node->keys[foldName(part)];
        if (!child) {
            child = std::make_unique<Node>();
            child->name = part;
        }
        node = child.get();
    }
    return *node;
}

std::vector<std::u16string> parse(std::string_view bytes, std::u16string_view rootName, Node &root)
{
    std::vector<std::u16string> problems;
    std::vector<std::optional<std::u16string>> lines = decodeLines(bytes);
    Node *current = nullptr;
    bool inDeletedKey = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        size_t lineNumber = i + 1;
        if (!lines[i]) {
            problems.push_back(lineProblem(lineNumber, u"not UTF-8 text"));
            continue;
        }
        std::u16string line = trimmed(*lines[i]);
        if (line.empty() || line[0] == u';' || line == kHeader || line == kOldHeader)
            continue;
        if (line[0] == u'[') {
            size_t close = line.rfind(u']');
            if (close == std::u16string::npos || close + 1 != line.size()) {
                problems.push_back(lineProblem(lineNumber, u"key line without its closing ']'"));
                current = nullptr;
                inDeletedKey = false;
                continue;
            }
            std::u16string_view path = std::u16string_view(line).substr(1, close - 1);
            bool deletion = !path.empty() && path[0] == u'-';
            if (deletion)
                path.remove_prefix(1);
            bool underRoot = startsWithNoCase(path, rootName) &&
                             (path.size() == rootName.size() || path[rootName.size()] == u'\\');
            std::vector<std::u16string> parts =
                underRoot ? splitPath(path.substr(rootName.size())) : std::vector<std::u16string>();
            bool storable = underRoot;
            for (const std::u16string &part : parts)
                storable = storable && isStorableKeyName(part);
            if (!storable) {
                problems.push_back(
                    lineProblem(lineNumber, u"key outside " + std::u16string(rootName)));
                current = nullptr;
                inDeletedKey = false;
                continue;
            }
            if (deletion) {
                if (parts.empty()) {
                    root.keys.clear();
                    root.values.clear();
                } else if (Node *parent = findNode(root, {parts.begin(), parts.end() - 1})) {
                    parent->keys.erase(foldName(parts.back()));
                }
                current = nullptr;
                inDeletedKey = true;
                continue;
            }
            current = &makeNode(root, parts);
            inDeletedKey = false;
            continue;
        }
        // A value line: "name"=data or @=data; hex data may go on over lines ending in '\'.
        std::u16string name;
        size_t pos = 0;
        if (line[0] == u'@') {
            pos = 1;
        } else if (line[0] == u'"') {
            std::optional<std::u16string> quoted = readQuoted(line, pos);
            if (!quoted) {
                problems.push_back(
                    lineProblem(lineNumber, u"value name without its closing quote"));
                continue;
            }
            name = std::move(*quoted);
        } else {
            problems.push_back(lineProblem(lineNumber, u"neither a key nor a value"));
            continue;
        }
        while (pos < line.size() && (line[pos] == u' ' || line[pos] == u'\t'))
            ++pos;
        if (pos >= line.size() || line[pos] != u'=') {
            problems.push_back(lineProblem(lineNumber, u"value without '='"));
            continue;
        }
        std::u16string data = line.substr(pos + 1);
        bool continued = false;
        std::u16string lead = trimmed(data);
        if (startsWithNoCase(lead, u"hex")) {
            while (!data.empty() && data.back() == u'\\') {
                data.pop_back();
                if (i + 1 >= lines.size() || !lines[i + 1]) {
                    continued = true;
                    break;
                }
                data += trimmed(*lines[++i]);
            }
        }
        if (continued) {
            problems.push_back(lineProblem(lineNumber, u"hex data cut off"));
            continue;
        }
        std::u16string problem;
        std::optional<ParsedData> parsed = readData(data, problem);
        if (!parsed) {
            problems.push_back(lineProblem(lineNumber, problem));
            continue;
        }
        if (!current) {
            if (!inDeletedKey)
                problems.push_back(lineProblem(lineNumber, u"value before any key"));
            continue;
        }
        std::u16string folded = foldName(name);
        if (parsed->deletion)
            current->values.erase(folded);
        else
            current->values[folded] = {name, std::move(parsed->value)};
    }
    return problems;
}

namespace {

std::u16string quoted(std::u16string_view text)
{
    std::u16string out = u"\"";
    for (char16_t c : text) {
        if (c == u'\\' || c == u'"') {
            out += u'\\';
            out += c;
        } else if (c == u'\n') {
            out += u"\\n";
        } else if (c == u'\r') {
            out += u"\\r";
        } else {
            out += c;
        }
    }
    out += u'"';
    return out;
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

// A REG_SZ whose data is exactly its text and one terminating 0.
std::optional<std::u16string> plainText(const RegistryValue &value)
{
    if (value.type != RegistryType::String || value.data.size() < 2 || value.data.size() % 2)
        return std::nullopt;
    std::u16string text = value.text();
    if ((text.size() + 1) * 2 != value.data.size() || !isQuotable(text))
        return std::nullopt;
    return text;
}

std::string hexByte(uint8_t byte)
{
    constexpr char kDigits[] = "0123456789abcdef";
    return {kDigits[byte >> 4], kDigits[byte & 15]};
}

std::string valueLine(const Node::NamedValue &named)
{
    std::string line = named.name.empty() ? "@" : utf16ToUtf8(quoted(named.name));
    line += '=';
    const RegistryValue &value = named.value;
    if (std::optional<std::u16string> text = plainText(value))
        return line + utf16ToUtf8(quoted(*text));
    if (value.type == RegistryType::Dword && value.data.size() == 4) {
        line += "dword:";
        for (size_t i = 4; i-- > 0;)
            line += hexByte(value.data[i]);
        return line;
    }
    if (value.type == RegistryType::Binary) {
        line += "hex:";
    } else {
        char type[16];
        snprintf(type, sizeof type, "hex(%x):", static_cast<unsigned>(value.type));
        line += type;
    }
    size_t column = line.size();
    for (size_t i = 0; i < value.data.size(); ++i) {
        if (i > 0) {
            line += ',';
            ++column;
            if (column + 3 > kWrapColumn) {
                line += "\\\n  ";
                column = 2;
            }
        }
        line += hexByte(value.data[i]);
        column += 2;
    }
    return line;
}

void serializeNode(const Node &node, const std::u16string &path, bool isRoot, std::string &out)
{
    if (!isRoot || !node.values.empty()) {
        out += '[';
        out += utf16ToUtf8(path);
        out += "]\n";
        for (const auto &[folded, named] : node.values) {
            out += valueLine(named);
            out += '\n';
        }
        out += '\n';
    }
    for (const auto &[folded, child] : node.keys)
        serializeNode(*child, path + u'\\' + child->name, false, out);
}

} // namespace

std::string serialize(const Node &root, std::u16string_view rootName)
{
    std::string out = utf16ToUtf8(kHeader);
    out += "\n\n";
    serializeNode(root, std::u16string(rootName), true, out);
    return out;
}

} // namespace registryfile
