// The variable, set and JSON built-ins against python3 in the same run: a million
// isDefined() calls (python3: a dict membership test), a million hasValue() lookups
// in a string set of 10,000 members (a set membership test), and json_encode() then
// json_decode() of a structure of about 20 MB (json.dumps, json.loads); python3's loops
// run inside functions, where their variables are fast locals. Prints the
// best of three alternated rounds of each side and one ratio per part (goal: no slower than
// python3).
//
// Usage: script_builtins_bench [calls] [megabytes]   (defaults 1000000 and 20)
#include "script_bench_support.h"

#include <cstdlib>
#include <random>

namespace {

// Records of objects, arrays, numbers and texts with escapes, as JSON.
std::string generateJson(size_t bytes)
{
    std::mt19937 random(11);
    const char *const words[] = {"alpha", "b\\\"eta", "\xc3\xa9t\xc3\xa9", "line\\nbreak",
                                 "plain words in a longer sentence"};
    std::string json = "{\"title\":\"generated\",\"records\":[";
    for (int record = 0; json.size() < bytes; ++record) {
        if (record > 0)
            json += ',';
        json += "{\"id\":" + std::to_string(int(random() % 2000000) - 1000000);
        json += ",\"name\":\"";
        json += words[random() % 5];
        json += "\",\"tags\":[\"x\",null,1,[]],\"nested\":{\"ok\":1,\"list\":[7,-2]}}";
    }
    json += "]}";
    return json;
}

void report(const char *part, double ours, double python3)
{
    std::printf("%s: script %.3f s, python3 %.3f s\n", part, ours, python3);
    std::printf("ratio (script / python3): %.2f\n", ours / python3);
}

} // namespace

int main(int argc, char **argv)
{
    const std::string calls = argc > 1 ? argv[1] : "1000000";
    const size_t megabytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 20;
    const std::string json = generateJson(megabytes * 1024 * 1024);
    const scriptbench::TempFile jsonFile(".json", json);

    const std::string script =
        "function defined() {\n"
        "    $v = 1; $n = 0;\n"
        "    for ($i = 0; $i < " + calls + "; $i++) { $n += isDefined('v'); }\n"
        "}\n"
        "function fillSet() {\n"
        "    $s.resetStringSetCase();\n"
        "    for ($i = 0; $i < 10000; $i++) { $s.insert(\"member\" + $i); }\n"
        "}\n"
        "function members() {\n"
        "    $n = 0;\n"
        "    for ($i = 0; $i < " + calls + "; $i++) { $n += $s.hasValue(\"member\" + ($i % 20000)); }\n"
        "}\n"
        "function readData() { $data = json_decode($text); }\n"
        "function json() { $written = json_encode($data); $back = json_decode($written); }\n";
    // The decoded structure, its text and its copy hold many times the JSON's size: a run
    // would give such a hook no memory limit (--hook-memory-limit 0).
    scriptbench::memoryLimit = 0;
    InterpreterW interpreter;
    if (!scriptbench::loadScript(interpreter, script))
        return 1;
    // The python3 loops run inside functions, as the script's do: their variables are
    // locals there, python3's fastest form.
    const scriptbench::Times defined = scriptbench::timeAlternately(
        interpreter, u"defined",
        "names = {'v': 1}\n"
        "def defined():\n    n = 0\n    for i in range(" + calls + "):\n"
        "        n += 'v' in names\n    return n\n",
        "    defined()\n");
    // Both sides fill their set before the timed lookups.
    if (scriptbench::runScriptOnce(interpreter, u"fillSet") < 0)
        return 1;
    const scriptbench::Times members = scriptbench::timeAlternately(
        interpreter, u"members",
        "s = set('member' + str(i) for i in range(10000))\n"
        "def members():\n    n = 0\n    for i in range(" + calls + "):\n"
        "        n += ('member' + str(i % 20000)) in s\n    return n\n",
        "    members()\n");
    const double found = interpreter.getGlobals().findSymbol(u"n", 0)->getInt();
    interpreter.getGlobals().findOrCreateSymbol(u"text", 0)->setString(utf8ToUtf16(json));
    const double setup = scriptbench::runScriptOnce(interpreter, u"readData");
    const scriptbench::Times encoding = scriptbench::timeAlternately(
        interpreter, u"json",
        "import json\ndata = json.load(open('" + jsonFile.path() + "', encoding='utf-8'))\n",
        "    written = json.dumps(data, ensure_ascii=False)\n    back = json.loads(written)\n");
    if (defined.ours < 0 || defined.python3 < 0 || members.ours < 0 || members.python3 < 0 ||
        setup < 0 || encoding.ours < 0 || encoding.python3 < 0)
        return 1; // the failed side said why
    std::printf("found in the set: %.0f of %s\n", found, calls.c_str());
    report("isDefined", defined.ours, defined.python3);
    report("hasValue", members.ours, members.python3);
    report("json_encode + json_decode", encoding.ours, encoding.python3);
    return 0;
}
