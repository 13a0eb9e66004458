// Undo and redo of one regular-expression Replace All in the main window, against the Replace
// All itself: a page of about 290 KB in the manner of a library reference (a definition list
// with some 700 `<span class="pre">name</span>` runs), `<span class="pre">(\w+)</span>` replaced
// by `<code>$1</code>` through the window's own Replace All, then Edit > Undo and Edit > Redo,
// each until the window has caught up, in alternating turns. Goal: neither undo nor redo takes
// longer than the replace did (ratios at most 1).
#include "benchtiming.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "mainwindow/actionid.h"
#include "mainwindow/commandrouter.h"
#include "mainwindow/findreplacedialog.h"
#include "mainwindow/searchcommands.h"
#include "mainwindow/searchengine.h"
#include "mainwindow/tvyxqeform.h"
#include "support/sandboxenv.h"
#include "windowbench.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kTurns = 5;
constexpr size_t kPageBytes = 290 * 1000;

// A reference page: entries of a definition list, each naming a function with its arguments
// in "pre" spans and a paragraph of prose, the same in every run.
std::string referencePage()
{
    const char *names[] = {"abs", "aiter", "all", "anext", "any", "ascii", "bin", "bool",
                           "breakpoint", "bytearray", "bytes", "callable", "chr", "classmethod"};
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\" />\n"
                       "<title>Built-in Functions</title></head>\n<body>\n<dl class=\"py function\">\n";
    unsigned seed = 11;
    while (page.size() < kPageBytes) {
        seed = seed * 1103515245u + 12345u;
        const char *name = names[(seed >> 16) % std::size(names)];
        page += "<dt class=\"sig sig-object py\" id=\"";
        page += name;
        page += "\">\n<span class=\"sig-name descname\"><span class=\"pre\">";
        page += name;
        page += "</span></span><span class=\"sig-paren\">(</span><em class=\"sig-param\">"
                "<span class=\"n\">object</span></em><span class=\"sig-paren\">)</span>"
                "<a class=\"headerlink\" href=\"#";
        page += name;
        page += "\" title=\"Link to this definition\">\xC2\xB6</a></dt>\n<dd><p>Return the value "
                "of the argument, which may be an integer, a floating-point number, or an object "
                "implementing the protocol that the function documents below. If the argument "
                "is of another kind, a <a class=\"reference internal\" href=\"exceptions.html\">"
                "<code class=\"xref py py-exc docutils literal notranslate\">TypeError</code></a> "
                "is raised. See also <span class=\"pre\">";
        page += names[(seed >> 8) % std::size(names)];
        page += "</span> for a related use.</p>\n</dd>\n";
    }
    page += "</dl>\n</body>\n</html>\n";
    return page;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir sandbox;
    if (!useSandboxEnvironment(sandbox))
        return 1;
    QApplication application(argc, argv);

    const std::string page = referencePage();
    const std::string path = sandbox.filePath(QStringLiteral("functions.html")).toStdString();
    std::ofstream(path, std::ios::binary) << page;

    bench::ShownMainWindow window;
    TVYXQEForm &form = window.form();
    EditorView *opened = window.open(path);
    if (opened == nullptr)
        return 1;
    EditorView &view = *opened;
    SciEditDocument &document = *view.editDocument();

    SearchCommands::SearchArgs args;
    args.text = u"<span class=\"pre\">(\\w+)</span>";
    args.replaceText = u"<code>$1</code>";
    args.options = SearchDialogOptions::kRegexp | SearchDialogOptions::kRegexpSubstitute |
                   SearchDialogOptions::kCaseSensitive;
    args.start = 1;
    const auto command = [&](ActionId id) {
        form.router().run(id);
        QApplication::processEvents();
    };

    std::vector<bench::Sample> replaces, undos, redos;
    int replaced = 0;
    bool exact = true;
    const std::string original(document.utf8Text());
    std::string afterReplace;
    for (int turn = 0; turn < kTurns; ++turn) {
        replaces.push_back(bench::measure([&] {
            replaced = form.searchCommands().replaceAll(view, args, 0);
            QApplication::processEvents();
        }));
        afterReplace = std::string(document.utf8Text());
        undos.push_back(bench::measure([&] { command(ActionId::EditUndo); }));
        exact = exact && document.utf8Text() == original;
        redos.push_back(bench::measure([&] { command(ActionId::EditRedo); }));
        exact = exact && document.utf8Text() == afterReplace;
        command(ActionId::EditUndo); // back to the page as loaded for the next turn
        exact = exact && document.utf8Text() == original;
    }
    std::printf("page: %zu bytes, %d replacements\n", page.size(), replaced);
    bench::printMedians("replace all", replaces);
    bench::printMedians("undo       ", undos);
    bench::printMedians("redo       ", redos);
    std::printf("undo and redo gave the texts back byte for byte: %s\n", exact ? "yes" : "NO");
    std::printf("ratio (redo / replace all): %.2f\n",
                bench::medianWall(redos) / bench::medianWall(replaces));
    std::printf("ratio (undo / replace all): %.2f\n",
                bench::medianWall(undos) / bench::medianWall(replaces));
    return replaced > 0 && exact ? 0 : 1;
}
