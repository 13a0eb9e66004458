// Replace All through the main window's own Search > Replace command on a large contents page
// (about 2.5 MB in some 18,000 lines of at most 500 characters, a few hundred matches): the
// dialog filled in with "python" -> "PYX" and Replace All chosen, until the window has caught
// up, against python3's re.sub over the same file (the interpreter's start included). Also
// tells the longest time the window's events waited meanwhile and checks that Edit > Undo gives
// the page back byte for byte in one step. Goal: at most 3.
#include "benchtiming.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "mainwindow/actionid.h"
#include "mainwindow/commandrouter.h"
#include "mainwindow/findreplacedialog.h"
#include "mainwindow/searchcommands.h"
#include "mainwindow/tvyxqeform.h"
#include "support/sandboxenv.h"
#include "windowbench.h"

#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// 5 unless REPLACEALL_WINDOW_TURNS says otherwise (one turn to profile).
int turns()
{
    bool ok = false;
    const int wanted = qEnvironmentVariableIntValue("REPLACEALL_WINDOW_TURNS", &ok);
    return ok && wanted > 0 ? wanted : 5;
}
constexpr size_t kPageBytes = 2500 * 1000;
constexpr size_t kLongestLine = 500;

// A contents page in the manner of a language's documentation: nested lists of links, each
// line at most kLongestLine bytes, "python" in about one line in 27.
std::string contentsPage(size_t &lines)
{
    const char *words[] = {
        "built-in",  "functions",     "types",       "exceptions",  "text",         "processing",
        "services",  "binary",        "data",        "numeric",     "mathematical", "modules",
        "file",      "directory",     "access",      "persistence", "compression",  "archiving",
        "formats",   "cryptographic", "generic",     "operating",   "system",       "concurrent",
        "execution", "networking",    "interprocess"};
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\" />\n"
                       "<title>Documentation contents</title></head>\n<body>\n<div "
                       "class=\"toctree-wrapper\">\n<ul>\n";
    unsigned seed = 7;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    lines = 7;
    while (page.size() < kPageBytes) {
        std::string line = "<li class=\"toctree-l" + std::to_string(1 + next() % 3) +
                           "\"><a class=\"reference internal\" href=\"library/" +
                           words[next() % std::size(words)] + ".html#" +
                           words[next() % std::size(words)] + "\">";
        // Mostly short entries, one in ten a long one.
        const size_t wanted = next() % 10 == 0 ? 100 + next() % 160 : 5 + next() % 28;
        const bool named = next() % 27 == 0;
        std::string title;
        while (title.size() < wanted) {
            if (!title.empty())
                title += ' ';
            title += words[next() % std::size(words)];
        }
        if (named)
            title.insert(title.size() / 2, " python ");
        line += title + "</a></li>";
        if (line.size() > kLongestLine)
            line.resize(kLongestLine);
        page += line;
        page += '\n';
        ++lines;
    }
    page += "</ul>\n</div>\n</body>\n</html>\n";
    lines += 4;
    return page;
}

// The interpreter python3 names, so that a launcher in front of it (a version manager's
// shim) is not timed with it; python3 itself when it cannot be asked.
std::string pythonInterpreter()
{
    std::string path;
    if (FILE *pipe = popen("python3 -c 'import sys; sys.stdout.write(sys.executable)'", "r")) {
        char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            path.append(buffer, got);
        if (pclose(pipe) != 0)
            path.clear();
    }
    return path.empty() ? std::string("python3") : path;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir sandbox;
    if (!useSandboxEnvironment(sandbox))
        return 1;
    QApplication application(argc, argv);

    size_t lines = 0;
    const std::string page = contentsPage(lines);
    const std::string path = sandbox.filePath(QStringLiteral("contents.html")).toStdString();
    std::ofstream(path, std::ios::binary) << page;
    const std::string script = sandbox.filePath(QStringLiteral("sub.py")).toStdString();
    std::ofstream(script) << "import re, sys\n"
                             "text = open(sys.argv[1], encoding='utf-8', newline='').read()\n"
                             "out = re.sub('python', 'PYX', text, flags=re.IGNORECASE)\n"
                             "sys.stdout.write(out)\n";

    bench::ShownMainWindow window;
    TVYXQEForm &form = window.form();
    EditorView *view = window.open(path);
    if (view == nullptr)
        return 1;
    SciEditDocument &document = *view->editDocument();
    form.searchCommands().runDialog = [](FindReplaceDialog &dialog) {
        dialog.searchBox()->setEditText(QStringLiteral("python"));
        dialog.replaceBox()->setEditText(QStringLiteral("PYX"));
        dialog.fromStartButton()->setChecked(true);
        dialog.choose(FindReplaceDialog::Action::ReplaceAll);
        return dialog.result();
    };

    const std::string python = pythonInterpreter();
    std::vector<bench::Sample> ours, peer;
    bench::PauseWatch pauses;
    double longestPause = 0;
    bool exact = true;
    bool ok = true;
    const std::string original(document.utf8Text());
    for (int turn = 0, last = turns(); turn < last; ++turn) {
        ours.push_back(bench::measure([&] {
            pauses.start();
            form.router().run(ActionId::SearchReplace);
            QApplication::processEvents();
            longestPause = std::max(longestPause, pauses.stop());
        }));
        exact = exact && form.searchCommands().searchOptions.lastReplacements > 0;
        form.router().run(ActionId::EditUndo);
        QApplication::processEvents();
        exact = exact && document.utf8Text() == original;
        peer.push_back(bench::runProgram(
            {python, script, path}, sandbox.filePath(QStringLiteral("py.out")).toStdString(), ok));
    }
    const int replaced = form.searchCommands().searchOptions.lastReplacements;
    size_t expected = 0;
    for (size_t at = page.find("python"); at != std::string::npos; at = page.find("python", at + 1))
        ++expected;
    std::printf("page: %zu bytes in %zu lines, %d replacements (%zu expected)\n", page.size(),
                lines, replaced, expected);
    std::printf("longest time the window's events waited during Replace All: %.0f ms\n",
                longestPause * 1000);
    std::printf("undo gave the page back byte for byte: %s\n", exact ? "yes" : "NO");
    bench::printMedians("Replace All in the window", ours);
    bench::printMedians("python3 re.sub", peer);
    std::printf("ratio (Replace All in the window / python3 re.sub): %.2f\n",
                bench::medianWall(ours) / bench::medianWall(peer));
    return size_t(replaced) == expected && exact && ok ? 0 : 1;
}
