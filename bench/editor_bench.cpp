// Opens a generated 50 MB HTML file into an edit document shown in two views, coloured, and
// scrolls the first to the end; in the same run a bare QScintilla widget loads the same file
// with the same lexer and scrolls to its end. Each side runs in a process of its own so its
// peak memory can be told apart. Prints both times, the peak memory above the empty program as
// a multiple of the file size, and the ratio of the times (goals: at most 1.5, and at most 4
// times the file size in memory).
#include "editor/documentfile.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "foundation/errorstorew.h"
#include "platform/fileservices.h"

#include <QApplication>
#include <QString>

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kFileBytes = 50 * 1000 * 1000;

std::string generatedHtml()
{
    const char *pieces[] = {
        "<p class=\"note\">Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
        "e</p>\r\n",
        "  <li><a href=\"https://example.com/a?b=c&amp;d=e\">link</a></li>\r\n",
        "<div>\xE2\x82\xAC 12,50 \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E</div>\r\n",
        "    plain text of a paragraph that goes on for a while before it ends\r\n",
        "<script>var x = 1; /* comment */ if (x < 2) { x++; }</script>\r\n",
        "<style>p { color: #123456; margin: 0 1em; }</style>\r\n",
    };
    std::string html = "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"></head><body>\r\n";
    unsigned seed = 7;
    while (html.size() < kFileBytes) {
        seed = seed * 1103515245u + 12345u;
        html += pieces[(seed >> 16) % 6];
    }
    html += "</body></html>\r\n";
    return html;
}

// A "VmRSS" or "VmHWM" line of /proc/self/status, in bytes: the resident memory now and its
// peak, which starts afresh with the program (unlike getrusage's, which a spawned program
// inherits from its parent).
long statusBytes(const char *field)
{
    FILE *status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return 0;
    char line[256];
    long kilobytes = 0;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':')
            kilobytes = std::strtol(line + length + 1, nullptr, 10);
    }
    std::fclose(status);
    return kilobytes * 1024L;
}

void scrollToEndAndPaint(QsciScintilla &view)
{
    view.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    view.viewport()->grab();
}

// One side of the comparison; prints "seconds peak-bytes".
int runSide(const std::string &side, const std::string &file)
{
    int argc = 1;
    char name[] = "editor_bench";
    char *argv[] = {name, nullptr};
    QApplication application(argc, argv);
    const long baseline = statusBytes("VmRSS");
    const auto start = Clock::now();
    if (side == "ours") {
        auto document = std::make_shared<SciEditDocument>();
        document->setSyntaxSchemeName(u"HTML");
        document->setMaxLineLengthToParse(2000);
        ErrorStoreW error;
        if (!loadDocumentFile(QString::fromStdString(file), -1, *document, error))
            return 1;
        EditorView first;
        EditorView second;
        for (EditorView *view : {&first, &second}) {
            view->resize(800, 600);
            view->setEditDocument(document);
            view->show();
        }
        second.viewport()->grab();
        scrollToEndAndPaint(first);
    } else {
        std::string bytes;
        int readError = 0;
        if (!readWholeFile(file, bytes, readError))
            return 1;
        QsciScintilla bare;
        QsciLexerHTML lexer;
        bare.setUtf8(true);
        bare.setLexer(&lexer);
        bare.resize(800, 600);
        bare.show();
        bare.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, bytes.size(), bytes.data());
        scrollToEndAndPaint(bare);
        bare.setLexer(nullptr);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%f %ld\n", seconds, statusBytes("VmHWM") - baseline);
    return 0;
}

// Runs this program for one side and reads what it printed.
bool measure(const char *side, const std::string &file, double &seconds, long &peakBytes)
{
    const std::string output = file + "." + side;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string self = "/proc/self/exe", sideArgument = side, fileArgument = file;
    char *argv[] = {self.data(), sideArgument.data(), fileArgument.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return false;
    FILE *in = std::fopen(output.c_str(), "r");
    const bool read = in != nullptr && std::fscanf(in, "%lf %ld", &seconds, &peakBytes) == 2;
    if (in != nullptr)
        std::fclose(in);
    return read;
}

} // namespace

int main(int argc, char **argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc == 3)
        return runSide(argv[1], argv[2]);
    char pattern[] = "/tmp/tessaline-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string folder = pattern;
    const std::string file = folder + "/page.html";
    {
        const std::string html = generatedHtml();
        FILE *out = std::fopen(file.c_str(), "wb");
        if (out == nullptr || std::fwrite(html.data(), 1, html.size(), out) != html.size())
            return 1;
        std::fclose(out);
    }
    const double megabytes = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    double ours = 0;
    double bare = 0;
    long oursPeak = 0;
    long barePeak = 0;
    const bool ok = measure("ours", file, ours, oursPeak) && measure("bare", file, bare, barePeak);
    std::filesystem::remove_all(folder);
    if (!ok) {
        std::fprintf(stderr, "a side failed\n");
        return 1;
    }
    const double size = megabytes * 1e6;
    std::printf("file: %.1f MB of HTML\n", megabytes);
    std::printf("edit document in two views, coloured, to the end: %6.2f s, peak %6.1f MB "
                "(%.2f x file; goal <= 4)\n",
                ours, oursPeak / 1e6, oursPeak / size);
    std::printf("bare QScintilla widget, same lexer, to the end:   %6.2f s, peak %6.1f MB "
                "(%.2f x file)\n",
                bare, barePeak / 1e6, barePeak / size);
    std::printf("ratio (edit document / bare QScintilla): %.2f (goal <= 1.5)\n", ours / bare);
    return 0;
}
