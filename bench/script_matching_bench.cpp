// The string and matching built-ins against python3 in the same run: matchRegEx and
// replaceRegEx over a generated page of about 10 MB (python3: re.search, re.sub),
// then loops of replaceStringNoCase (re.sub with IGNORECASE, compiled once) and
// stripos (str.lower().find). Prints the best of three times of each side and one
// ratio per part (goal: no slower than python3).
//
// Usage: script_matching_bench [megabytes] [calls]   (defaults 10 and 1000000)
#include "script_bench_support.h"

#include <cstdlib>
#include <random>

namespace {

std::string generatePage(size_t bytes)
{
    // The fixed seed and the plain remainders of the generator's output give the same page for the
    // same size on every run, so times of different runs can be compared.
    std::mt19937 random(5);
    const char *const words[] = {"alpha", "beta", "gamma", "delta", "item", "Item"};
    std::string page = "<html><body>\n";
    // The size is tested only between paragraphs, so the page runs past the asked size by part of
    // a paragraph and the closing line. With 0 bytes the loop is skipped, as the opening text is
    // already longer.
    while (page.size() < bytes) {
        page += "<p class=\"x\">";
        for (int word = 0; word < 12; ++word) {
            // About one word in four is bold, so a paragraph of twelve words gives replaceRegEx
            // about three matches.
            if (random() % 4 == 0)
                page += std::string("<b>") + words[random() % 6] + "</b> ";
            else
                page += std::string(words[random() % 6]) + " ";
        }
        page += "<a href=\"/page" + std::to_string(random() % 1000) + ".html\">link</a></p>\n";
    }
    // The only class="last" stands at the very end, so the search for it has to pass over the
    // whole page.
    page += "<p class=\"last\">end</p></body></html>\n";
    return page;
}

// A ratio below 1 means that the script took less time than python3.
void report(const char *part, double ours, double python3)
{
    std::printf("%s: script %.3f s, python3 %.3f s\n", part, ours, python3);
    std::printf("ratio (script / python3): %.2f\n", ours / python3);
}

} // namespace

int main(int argc, char **argv)
{
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10;
    // Kept as text because it is pasted unchanged into the loops of both programs.
    const std::string calls = argc > 2 ? argv[2] : "1000000";
    const std::string page = generatePage(megabytes * 1024 * 1024);
    const scriptbench::TempFile pageFile(".html", page);
    // Holds "item" six times in mixed case and "again" once, at offset 51. It has no quotes or
    // backslashes, so it fits unescaped in the script's double quotes and in python3's single
    // quotes.
    const std::string line =
        "Some text with an ITEM and another item, then Item again: item item ITEM end";

    const std::string script =
        "function match() { $found = matchRegEx('class=\"last\"', 0, $page); }\n"
        "function replace() {\n"
        "    $replaced = replaceRegEx($page, '<b>(.*?)</b>', '<strong>$1</strong>');\n"
        "}\n"
        "function replaceLoop() {\n"
        "    $line = \"" + line + "\";\n"
        "    for ($i = 0; $i < " + calls + " / 10; $i++) {\n"
        "        $r = replaceStringNoCase($line, 'item', 'thing');\n"
        "    }\n"
        "}\n"
        "function findLoop() {\n"
        "    $line = \"" + line + "\"; $n = 0;\n"
        "    for ($i = 0; $i < " + calls + "; $i++) { $n += stripos($line, 'AGAIN'); }\n"
        "}\n";
    InterpreterW interpreter;
    // The functions read the page as the global $page, so it must be set before the first of them
    // runs. Converting it here also keeps the UTF-16 conversion out of the times.
    interpreter.getGlobals().findOrCreateSymbol(u"page", 0)->setString(utf8ToUtf16(page));
    const double match = scriptbench::timeScript(interpreter, script, u"match");
    const double replace = scriptbench::timeScript(interpreter, script, u"replace");
    const double replaceLoop = scriptbench::timeScript(interpreter, script, u"replaceLoop");
    const double findLoop = scriptbench::timeScript(interpreter, script, u"findLoop");

    const std::string setup = "import re\npage = open('" + pageFile.path() +
                              "', encoding='utf-8').read()\n"
                              "line = '" + line + "'\n"
                              "item = re.compile('item', re.IGNORECASE)\n";
    const double pythonMatch =
        scriptbench::timePython(setup, "    found = re.search('class=\"last\"', page) is not None\n");
    // The doubled backslash reaches python3 as \1 inside a raw string, the counterpart of $1 in
    // the script's replacement.
    const double pythonReplace = scriptbench::timePython(
        setup, "    replaced = re.sub('<b>(.*?)</b>', r'<strong>\\1</strong>', page)\n");
    // The whole-number division is needed because range() refuses a float; 1000000 calls give
    // 100000 replacements.
    const double pythonReplaceLoop =
        scriptbench::timePython(setup, "    for i in range(" + calls +
                                           " // 10):\n        r = item.sub('thing', line)\n");
    // Lowering the line on each call makes the search ignore case, so the word sought is given in
    // lower case already.
    const double pythonFindLoop = scriptbench::timePython(
        setup, "    n = 0\n    for i in range(" + calls +
                   "):\n        n += line.lower().find('again')\n");
    // A negative time marks a failed side. Leaving here also keeps the lookup of $replaced below
    // from running when replace() failed to set it.
    if (match < 0 || replace < 0 || replaceLoop < 0 || findLoop < 0 || pythonMatch < 0 ||
        pythonReplace < 0 || pythonReplaceLoop < 0 || pythonFindLoop < 0)
        return 1; // the failed side said why
    // Each replaced pair of tags grows from 7 to 17 characters, so the second number exceeds the
    // first by 10 for each match.
    std::printf("page: %zu bytes; replaced page: %u units\n", page.size(),
                interpreter.getGlobals().findSymbol(u"replaced", 0)->getText().getLength());
    report("matchRegEx", match, pythonMatch);
    report("replaceRegEx", replace, pythonReplace);
    report("replaceStringNoCase", replaceLoop, pythonReplaceLoop);
    report("stripos", findLoop, pythonFindLoop);
    return 0;
}
