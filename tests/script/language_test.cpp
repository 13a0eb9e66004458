// The language as scripts see it: every .tvs file under language/ is a functions
// file, and the .expected file beside it lists, per function to run, the
// variables, result and error the run must leave:
//
//   [functionName]
//   $name = <value>        a global variable after the run
//   result = <value>       the function's value
//   error = <code>         the recorded error code (without this line: none)
//   message = <text>       the whole recorded error text ("code: message")
//
// Values: undefined, 12, double 2.5 (as %.15g), "text" (JSON escapes), json [1,2]
// (an array as its JSON text), function. Each function runs in a fresh
// interpreter with the file loaded.
#include "script/interpreterw.h"

#include "scripttestsupport.h"

#include "platform/formatter.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
#include "testpaths.h"

namespace {

struct Expectation
{
    std::u16string subject; // "$name", "result", "error" or "message"
    std::u16string value;
    int line;
};

struct Section
{
    std::u16string function;
    std::vector<Expectation> expectations;
};

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::u16string trimmed(std::u16string_view text)
{
    const size_t first = text.find_first_not_of(u" \t\r");
    if (first == std::u16string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(u" \t\r");
    return std::u16string(text.substr(first, last - first + 1));
}

std::vector<Section> readExpectations(const std::filesystem::path &path)
{
    std::vector<Section> sections;
    std::istringstream lines(readFile(path));
    std::string raw;
    for (int number = 1; std::getline(lines, raw); ++number) {
        const std::u16string line = trimmed(utf8ToUtf16(raw));
        if (line.empty() || line[0] == u'#')
            continue;
        if (line.front() == u'[' && line.back() == u']') {
            sections.push_back({line.substr(1, line.size() - 2), {}});
            continue;
        }
        const size_t equals = line.find(u" = ");
        if (sections.empty() || equals == std::u16string::npos) {
            ADD_FAILURE() << path << ":" << number << ": not an expectation";
            continue;
        }
        sections.back().expectations.push_back(
            {trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 3)), number});
    }
    return sections;
}

std::u16string describe(VariableStore &value)
{
    switch (value.getType()) {
    case VariableStore::kUndefined:
        return u"undefined";
    case VariableStore::kInteger:
        return formatText(u"%d", {value.getInt()});
    case VariableStore::kDouble:
        return u"double " + formatGeneral(value.getDouble(), 15);
    case VariableStore::kFunction:
        return u"function";
    case VariableStore::kString: {
        StrStoreW quoted(u"\"");
        quoted.appendJsonEscaped(value.getText().view(), 0);
        quoted.appendChar(u'"');
        return std::u16string(quoted.view());
    }
    case VariableStore::kArray: {
        StrStoreW json;
        value.toJson(json, false);
        return u"json " + std::u16string(json.view());
    }
    default:
        return formatText(u"type %d", {int(value.getType())});
    }
}

void runSection(const std::filesystem::path &script, const Section &section)
{
    InterpreterW interpreter;
    ErrorStoreW errors;
    const StrStoreW path(utf8ToUtf16(script.string()));
    ASSERT_EQ(interpreter.loadFunctionsFiles(errors, path, 0), 0)
        << scripttest::ascii(errors.getText().view());
    VariableStore result;
    const StrStoreW name(section.function);
    interpreter.runUserFunction(result, errors, name, -1, 0);

    bool errorExpected = false;
    for (const Expectation &expected : section.expectations) {
        SCOPED_TRACE("line " + std::to_string(expected.line));
        std::u16string actual;
        if (expected.subject == u"error") {
            errorExpected = true;
            actual = formatText(u"%d", {errors.getCode()});
        } else if (expected.subject == u"message") {
            errorExpected = true;
            actual = std::u16string(errors.getText().view());
        } else if (expected.subject == u"result") {
            actual = describe(result);
        } else if (expected.subject.size() > 1 && expected.subject[0] == u'$') {
            VariableStoreWithName *variable =
                interpreter.getGlobals().findSymbol(expected.subject.c_str() + 1, 0);
            actual = variable != nullptr ? describe(*variable) : u"(no such variable)";
        } else {
            ADD_FAILURE() << "unknown subject " << scripttest::ascii(expected.subject);
            continue;
        }
        EXPECT_EQ(scripttest::ascii(actual), scripttest::ascii(expected.value))
            << scripttest::ascii(expected.subject);
    }
    if (!errorExpected) {
        EXPECT_FALSE(errors.hasError()) << scripttest::ascii(errors.getText().view());
    }
}

void runAllScripts()
{
    std::vector<std::filesystem::path> scripts;
    for (const auto &entry : std::filesystem::directory_iterator(SCRIPT_LANGUAGE_DIR)) {
        if (entry.path().extension() == ".tvs")
            scripts.push_back(entry.path());
    }
    std::sort(scripts.begin(), scripts.end());
    ASSERT_FALSE(scripts.empty());
    for (const std::filesystem::path &script : scripts) {
        std::filesystem::path expected = script;
        expected.replace_extension(".expected");
        const std::vector<Section> sections = readExpectations(expected);
        EXPECT_FALSE(sections.empty()) << expected;
        for (const Section &section : sections) {
            SCOPED_TRACE(script.filename().string() + " [" + scripttest::ascii(section.function) +
                         "]");
            runSection(script, section);
        }
    }
}

// Runs body on a thread with a stack of its own, large enough that the nesting count (the
// limit the expectations describe) ends a runaway script before the stack guard does, whatever
// the shell's stack limit or the build: a sanitizer's frames are several times larger.
void onLargeStack(std::function<void()> body)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, std::size_t{256} << 20);
    pthread_t thread;
    const int started = pthread_create(
        &thread, &attributes,
        [](void *argument) -> void * {
            (*static_cast<std::function<void()> *>(argument))();
            return nullptr;
        },
        &body);
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(started, 0);
    pthread_join(thread, nullptr);
}

} // namespace

TEST(ScriptLanguage, ScriptsLeaveTheirExpectedResults)
{
    onLargeStack(runAllScripts);
}
