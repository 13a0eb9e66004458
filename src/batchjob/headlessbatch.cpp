#include "batchjob/headlessbatch.h"

#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/settings/batchwizclass.h"
#include "app/settings/programfolders.h"
#include "app/settings/settingsregistry.h"
#include "app/startup/startarguments.h"
#include "app/volatileclass.h"
#include "batchjob/batchhost.h"
#include "batchjob/batchruncontrol.h"
#include "batchjob/batchwizardjobclass.h"
#include "batchjob/batchwizclass2.h"
#include "batchjob/batchwiztargetclass.h"
#include "batchjob/outputclashes.h"
#include "batchjob/runoutputs.h"
#include "batchjob/targetlistfile.h"
#include "foundation/addresstext.h"
#include "foundation/chartables.h"
#include "model/fileinfoclass.h"
#include "platform/filelock.h"
#include "platform/heldfolders.h"
#include "platform/pathnames.h"
#include "platform/registry.h"
#include "platform/registryhive.h"
#include "platform/utf.h"

#include <QDir>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using TargetList = BatchWizardJobClass::TargetList;

// Flags40: verbose messages, the report split into pages, the report shown when written.
constexpr uint32_t kVerbose = 0x200;
constexpr uint32_t kReportPageSet = 0x10;
constexpr uint32_t kOpenReport = 0x10000;
constexpr int kMaxWorkers = BatchRunControl::kMaxWorkers;
// Whether PATH names a target list: only a name ending in ".lst" does, whatever a file of
// another name holds (another user could put a list at the name of his folder).
bool isTargetListName(const QString &path)
{
    return path.endsWith(QLatin1String(".lst"), Qt::CaseInsensitive);
}

// Tools that only read the files they check; every other one rewrites them.
bool readsOnly(int tool)
{
    return tool == BatchWizardJobClass::kToolValidate ||
           tool == BatchWizardJobClass::kToolLinkCheck ||
           tool == BatchWizardJobClass::kToolSpellCheck;
}

struct Options
{
    int tool = 1;      // 0: the tool of the settings
    bool start = true; // "X" after the tool: open only
    QString path;
    QString report;
    QString log;
    QString summary;
    QString footer;
    QString css;
    int perPage = 0;         // 0: the settings' reports per page
    bool singlePage = false; // one report page instead of a page set
    bool open = false;       // show the report when it is written
    bool noSettings = false;
    bool allowModify = false;
    bool verbose = false;
    int workers = 0; // 0: one a processor
    int maxTargets = 0;
    QString functions;      // functions files separated by ";"
    int hookTimeLimit = 60; // seconds a hook call may run; 0: no limit
    // MB the scripts' values may hold; 0: no limit
    int hookMemoryLimit = int(BatchWizardJobClass::kDefaultHookMemoryLimit >> 20);
    int maxHttp = 0;         // 0: the settings' concurrent HTTP requests
    int timeout = 0;         // 0: the settings' download time-out in seconds
    int preRequestWait = -1; // -1: the settings' wait before each request in milliseconds
    int maxDownloadMb = 0;   // 0: 50 MB, the largest body a download keeps
    QStringList given;       // the options given, each once, in their order
};

const char *const kUsage =
    "usage: tessaline [FILE...]\n"
    "       tessaline -b[TOOL] PATH [--headless] [--report FILE] [--log FILE]\n"
    "                 [--summary-json FILE] [--no-settings] [--allow-modify] [--verbose]\n"
    "                 [--workers N] [--max-targets N] [--functions FILES]\n"
    "                 [--hook-time-limit SECONDS] [--hook-memory-limit MB]\n"
    "                 [--footer FILE] [--css FILE]\n"
    "                 [--per-page N] [--single-page] [--open] [--max-http N]\n"
    "                 [--timeout SECONDS] [--pre-request-wait MS] [--max-download-mb N]\n"
    "       tessaline -Quit\n"
    "       tessaline -x\n"
    "       tessaline --help\n"
    "FILE...  opens the files in the editor; a running editor takes them (exit code 7).\n"
    "         Name a file that begins with \"-\" with its folder: ./-name.html\n"
    "-b       checks PATH, a target list file (its name ends in .lst), a folder or a web\n"
    "         address, with the Batch Wizard: without a window when no display is there or\n"
    "         with --headless, else in the Batch Wizard window, which takes --report, --css,\n"
    "         --footer, --functions and --allow-modify. TOOL 1 validates (the default), 7\n"
    "         checks links, 8 checks spelling; tools that rewrite files need --allow-modify.\n"
    "-Quit    closes the running editor as SIGTERM does: the settings are saved, unsaved\n"
    "         edits are lost.\n"
    "-x       removes the desktop entry and the file associations.\n"
    "--help   shows this text.\n";

bool isBatchWord(const QString &word)
{
    return word.startsWith(QLatin1String("-b"), Qt::CaseInsensitive) && word.size() <= 4 &&
           !word.startsWith(QLatin1String("--"));
}

std::optional<Options> parseArguments(const QStringList &arguments, QString &error)
{
    Options options;
    bool sawBatchWord = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments[i];
        if (word.startsWith(QLatin1String("--")) && !options.given.contains(word))
            options.given.append(word);
        auto value = [&](QString &into) {
            if (i + 1 >= arguments.size()) {
                error = word + QLatin1String(" needs a value");
                return false;
            }
            into = arguments[++i];
            return true;
        };
        auto number = [&](int &into, int minimum, int maximum = INT_MAX) {
            QString text;
            if (!value(text))
                return false;
            bool ok = false;
            into = text.toInt(&ok);
            if (!ok || into < minimum || into > maximum) {
                error =
                    word +
                    (maximum == INT_MAX
                         ? QLatin1String(" needs a number of at least ") + QString::number(minimum)
                         : QLatin1String(" needs a number from ") + QString::number(minimum) +
                               QLatin1String(" to ") + QString::number(maximum));
                return false;
            }
            return true;
        };
        if (!sawBatchWord && isBatchWord(word)) {
            sawBatchWord = true;
            const QChar toolChar = word.size() > 2 ? word[2].toUpper() : QChar();
            if (toolChar == QLatin1Char('0'))
                options.tool = 0;
            else if (toolChar >= QLatin1Char('1') && toolChar <= QLatin1Char('9'))
                options.tool = toolChar.digitValue();
            else
                options.tool = 1;
            if (word.size() > 3 && !toolChar.isSpace() && word[3].toUpper() == QLatin1Char('X'))
                options.start = false;
        } else if (word == QLatin1String("--headless")) {
        } else if (word == QLatin1String("--report")) {
            if (!value(options.report))
                return std::nullopt;
        } else if (word == QLatin1String("--log")) {
            if (!value(options.log))
                return std::nullopt;
        } else if (word == QLatin1String("--summary-json")) {
            if (!value(options.summary))
                return std::nullopt;
        } else if (word == QLatin1String("--footer")) {
            if (!value(options.footer))
                return std::nullopt;
        } else if (word == QLatin1String("--css")) {
            if (!value(options.css))
                return std::nullopt;
        } else if (word == QLatin1String("--per-page")) {
            if (!number(options.perPage, 1))
                return std::nullopt;
        } else if (word == QLatin1String("--single-page")) {
            options.singlePage = true;
        } else if (word == QLatin1String("--open")) {
            options.open = true;
        } else if (word == QLatin1String("--no-settings")) {
            options.noSettings = true;
        } else if (word == QLatin1String("--allow-modify")) {
            options.allowModify = true;
        } else if (word == QLatin1String("--verbose")) {
            options.verbose = true;
        } else if (word == QLatin1String("--workers")) {
            if (!number(options.workers, 1, kMaxWorkers))
                return std::nullopt;
        } else if (word == QLatin1String("--max-targets")) {
            if (!number(options.maxTargets, 1))
                return std::nullopt;
        } else if (word == QLatin1String("--functions")) {
            if (!value(options.functions))
                return std::nullopt;
        } else if (word == QLatin1String("--max-http")) {
            if (!number(options.maxHttp, 1))
                return std::nullopt;
        } else if (word == QLatin1String("--timeout")) {
            if (!number(options.timeout, 1))
                return std::nullopt;
        } else if (word == QLatin1String("--pre-request-wait")) {
            if (!number(options.preRequestWait, 0))
                return std::nullopt;
        } else if (word == QLatin1String("--max-download-mb")) {
            if (!number(options.maxDownloadMb, 1))
                return std::nullopt;
        } else if (word == QLatin1String("--hook-time-limit")) {
            if (!number(options.hookTimeLimit, 0))
                return std::nullopt;
        } else if (word == QLatin1String("--hook-memory-limit")) {
            if (!number(options.hookMemoryLimit, 0))
                return std::nullopt;
        } else if (word.startsWith(QLatin1Char('-')) && word.size() > 1) {
            error = QLatin1String("unknown option ") + word;
            return std::nullopt;
        } else if (options.path.isEmpty()) {
            options.path = word;
        } else {
            error = QLatin1String("more than one PATH: ") + word;
            return std::nullopt;
        }
    }
    if (!sawBatchWord) {
        error = QLatin1String("no -b command");
        return std::nullopt;
    }
    return options;
}

// A name's bytes, those that are not UTF-8 included (the arguments keep them as pathToUtf16
// does).
std::string pathBytes(const QString &path)
{
    return pathToBytes(path.toStdU16String());
}

// What stands at path (a file type of st_mode; 0 for nothing), by its bytes.
mode_t typeAt(const QString &path)
{
    struct stat status
    {
    };
    return ::stat(pathBytes(path).c_str(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

// Whether the word is one of the batch command's options (which a start without "-b" lacks).
bool isBatchOption(const QString &word)
{
    QString error;
    return parseArguments({QStringLiteral("-b"), word, QStringLiteral("1")}, error).has_value();
}

// The arguments left once a start with a window took its own switches ("-quietstart" ...).
QStringList withoutStartSwitches(const QStringList &arguments)
{
    std::vector<std::u16string> left;
    for (const QString &argument : arguments)
        left.push_back(argument.toStdU16String());
    (void)takeStartSwitches(left);
    QStringList out;
    for (const std::u16string &argument : left)
        out.append(QString::fromStdU16String(argument));
    return out;
}

void printUsageError(const QString &error)
{
    std::fprintf(stderr, "tessaline: %s\n%s", qPrintable(error), kUsage);
}

// The log's destination: lines in UTF-8, flushed as they come, or those the run hands over
// together (held) flushed once at their end: a flush is a system call, taken while the workers
// wait for the log. Lines written before it opens wait in memory: the log file is not made
// before the run knows it reads no file of that name.
class LogOutput
{
public:
    explicit LogOutput(const QString &path) : m_path(path) {}
    LogOutput(const LogOutput &) = delete;
    LogOutput &operator=(const LogOutput &) = delete;
    ~LogOutput()
    {
        if (!m_gaveUp)
            (void)openOrGiveUp();
        m_output.close();
    }
    // Opens the log, or says on the error output why it cannot, with the lines held so far.
    [[nodiscard]] bool openOrGiveUp()
    {
        std::u16string reason;
        if (open(reason))
            return true;
        giveUp();
        std::fprintf(stderr, "tessaline: can't write the log file \"%s\": %s\n",
                     utf16ToUtf8(printablePath(pathBytes(m_path))).c_str(),
                     utf16ToUtf8(reason).c_str());
        return false;
    }
    // The output when no file is named; the lines held so far go out now. False with the
    // reason when the file cannot take the log.
    [[nodiscard]] bool open(std::u16string &reason)
    {
        std::lock_guard lock(m_mutex);
        if (m_file != nullptr)
            return true;
        if (!m_path.isEmpty()) {
            if (!m_output.open(pathBytes(m_path), reason))
                return false;
            m_file = m_output.stream();
        } else {
            m_file = stdout;
        }
        for (const std::string &line : m_held)
            std::fwrite(line.data(), 1, line.size(), m_file);
        m_held.clear();
        std::fflush(m_file);
        return true;
    }
    // The log cannot be opened: the lines held so far go to the error output.
    void giveUp()
    {
        std::lock_guard lock(m_mutex);
        m_gaveUp = true;
        for (const std::string &line : m_held)
            std::fwrite(line.data(), 1, line.size(), stderr);
        m_held.clear();
    }
    void write(const std::u16string &line)
    {
        std::lock_guard lock(m_mutex);
        put(line);
        if (m_file != nullptr)
            std::fflush(m_file);
    }
    void writeHeld(const std::u16string &line)
    {
        std::lock_guard lock(m_mutex);
        put(line);
    }
    void flush()
    {
        std::lock_guard lock(m_mutex);
        if (m_file != nullptr)
            std::fflush(m_file);
    }
    // Whether the line is yet to go into the log, or is there already.
    enum class Held { InLog, Already };
    // A line saying why the run did not do its work, in the log and on the error output too
    // (which cron mails), unless the log is written there anyway.
    void writeRefusal(const std::u16string &line, Held held)
    {
        if (held == Held::InLog)
            write(line);
        if (!reachesErrorOutput()) {
            std::fprintf(stderr, "%s\n", utf16ToUtf8(line).c_str());
            std::fflush(stderr);
        }
    }

private:
    // Whether the log goes to the file open as the error output (a terminal or a pipe that
    // takes both outputs, or --log /dev/stderr).
    bool reachesErrorOutput() const
    {
        struct stat error
        {
        };
        struct stat log
        {
        };
        if (::fstat(STDERR_FILENO, &error) != 0)
            return false;
        const bool found = m_path.isEmpty() ? ::fstat(STDOUT_FILENO, &log) == 0
                                            : HeldName(pathBytes(m_path)).status(log, true);
        return found && log.st_dev == error.st_dev && log.st_ino == error.st_ino;
    }

    void put(const std::u16string &line)
    {
        std::string bytes = utf16ToUtf8(line);
        bytes += '\n';
        if (m_file == nullptr)
            m_held.push_back(std::move(bytes));
        else
            std::fwrite(bytes.data(), 1, bytes.size(), m_file);
    }

    std::mutex m_mutex;
    const QString m_path;
    GrowingRunOutput m_output;
    FILE *m_file = nullptr;          // not owned: stdout or m_output's stream; null until open
    std::vector<std::string> m_held; // written before open, with their line ends
    bool m_gaveUp = false;
};

// SIGINT and SIGTERM on a thread of their own: the first stops the run (which still ends
// normally and says what it did), a second ends the process at once.
class SignalWatch
{
public:
    SignalWatch()
    {
        // Blocked before any thread starts, so every later thread inherits the mask and only
        // the watcher receives the signalWatch.
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGINT);
        sigaddset(&m_set, SIGTERM);
        sigaddset(&m_set, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &m_set, &m_old);
    }
    ~SignalWatch()
    {
        stop();
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    // Ends the watcher (before the run control goes).
    void stop()
    {
        if (!m_thread.joinable())
            return;
        m_done = true;
        pthread_kill(m_thread.native_handle(), SIGUSR1);
        m_thread.join();
    }
    void start(BatchRunControl &control)
    {
        m_thread = std::thread([this, &control] {
            for (;;) {
                int number = 0;
                if (sigwait(&m_set, &number) != 0 || m_done)
                    return;
                if (number == SIGUSR1)
                    continue;
                const int code = number == SIGINT ? kBatchExitInterrupt : kBatchExitTerminate;
                if (m_exitCode.exchange(code) != 0)
                    _exit(code);
                control.stop();
            }
        });
    }
    int exitCode() const { return m_exitCode.load(); }

private:
    sigset_t m_set{};
    sigset_t m_old{};
    std::thread m_thread;
    std::atomic<bool> m_done = false;
    std::atomic<int> m_exitCode = 0;
};

// The program core writes defaults back as it reads settings; a headless run keeps every
// change in memory, so no settings file is ever written. Without the user's settings it reads
// an empty folder of this run.
class HeadlessSettings
{
public:
    bool prepare(bool userSettings)
    {
        RegistryHive::keepChangesInMemory();
        if (userSettings)
            return true;
        m_empty.emplace(QDir::temp().filePath(QStringLiteral("tessaline-batch-XXXXXX")));
        if (!m_empty->isValid())
            return false;
        qputenv("TESSALINE_REGISTRY_DIR", QFile::encodeName(m_empty->path()));
        return true;
    }

private:
    std::optional<QTemporaryDir> m_empty;
};

// By bytes: Qt's own would read the name, and the working folder's, as UTF-8.
QString absolute(const QString &path)
{
    return QString::fromStdU16String(pathToUtf16(absolutePath(pathBytes(path))));
}

StrStoreW toStr(const QString &text)
{
    const std::u16string value(reinterpret_cast<const char16_t *>(text.utf16()),
                               static_cast<size_t>(text.size()));
    return StrStoreW(value.c_str());
}

// Loads the validator library from beside the program and makes its configuration handle.
bool loadLibrary(bool readSettings, std::u16string &error)
{
    const std::string folder = utf16ToUtf8(programFolderFromExecutable().view());
    void *module = nullptr;
    std::string why;
    for (const std::string &candidate : {folder + "/" + vyx::kLibraryFileName,
                                         folder + "/../lib/tessaline/" + vyx::kLibraryFileName,
                                         folder + "/" + vyx::kLibraryFallbackFileName}) {
        module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module != nullptr)
            break;
        if (const char *message = dlerror())
            why = message;
    }
    if (module == nullptr || BindValidatorFunctions(module) != 0) {
        error = u"can't load the validator library " + utf8ToUtf16(vyx::kLibraryFileName) +
                u" beside the program" + (why.empty() ? u"" : u": " + utf8ToUtf16(why));
        return false;
    }
    if (vyxFn.VyxGetInteger3EZ(vyx::kGlobalVersion) < vyx::kMinimumLibraryVersion) {
        error = u"the validator library is too old";
        return false;
    }
    prg->runtime->libraryModule = module;
    const int32_t handle = vyxFn.VyxGetNewHandle(vyx::kHandleConfiguration);
    if (handle < 0) {
        error = u"the validator library gives no configuration";
        return false;
    }
    vyxFn.VyxSetStringW(handle, vyx::kCfgCallerName, u"VyxEditor");
    if (readSettings)
        vyxFn.VyxReadFromRegistry(handle, 0);
    if (vyxFn.VyxHTMLConfiguration(0, handle, 1) < 0) {
        error = u"the validator library cannot read its configuration file";
        return false;
    }
    prg->runtime->configHandle = handle;
    return true;
}

// Writes the counts; false after a line in the log when they could not be written.
bool writeSummary(const QString &path, const BatchRunSummary &summary, int exitCode, LogOutput &log)
{
    const QString json =
        QStringLiteral("{\n  \"validated\": %1,\n  \"clean\": %2,\n  \"errors\": %3,\n"
                       "  \"documentsWithErrors\": %4,\n  \"warnings\": %5,\n"
                       "  \"documentsWithWarnings\": %6,\n  \"badLinks\": %7,\n"
                       "  \"documentsWithBadLinks\": %8,\n  \"failedTargets\": %9,\n"
                       "  \"targets\": %10,\n  \"reportParts\": %11,\n  \"elapsedMs\": %12,\n"
                       "  \"exitCode\": %13,\n  \"targetsLeftOut\": %14,\n"
                       "  \"skippedTargets\": %15\n}\n")
            .arg(summary.validated)
            .arg(summary.clean)
            .arg(summary.errorTotal)
            .arg(summary.docsWithErrors)
            .arg(summary.warningTotal)
            .arg(summary.docsWithWarnings)
            .arg(summary.badLinkTotal)
            .arg(summary.docsWithBadLinks)
            .arg(summary.failed)
            .arg(summary.targets)
            .arg(summary.reports)
            .arg(summary.elapsedMs)
            .arg(exitCode)
            .arg(summary.targetsLeftOut)
            .arg(summary.skipped);
    std::u16string reason;
    if (writeRunOutput(pathBytes(path), json.toStdString(), reason))
        return true;
    log.writeRefusal(u"tessaline: can't write the summary file \"" +
                         printablePath(pathBytes(path)) + u"\": " + reason,
                     LogOutput::Held::InLog);
    return false;
}

// The outputs the command line names (UTF-8 paths made absolute).
std::vector<RunFile> namedOutputs(const Options &options)
{
    std::vector<RunFile> outputs;
    for (const auto &[path, what] :
         {std::pair{&options.log, u"log file"}, std::pair{&options.summary, u"summary file"},
          std::pair{&options.report, kReportFileOutput.data()}})
        if (!path->isEmpty())
            outputs.push_back({pathBytes(absolute(*path)), what});
    return outputs;
}

// The outputs and inputs of the run once its list is read: the list's options stand where the
// command line named nothing, and every file target of the list is read.
void addListFiles(const TargetList &targets, const batchwizclass &wizard,
                  const batchwizclass2 *list, std::vector<RunFile> &outputs,
                  std::vector<RunFile> &inputs)
{
    auto chosen = [list](const StrStoreW batchwizclass2::*field, const StrStoreW &wide) {
        return list != nullptr && !(list->*field).isEmpty() ? (list->*field).view() : wide.view();
    };
    std::erase_if(outputs, [](const RunFile &output) { return output.what == kReportFileOutput; });
    const std::u16string_view report = chosen(&batchwizclass2::reportFile, wizard.htmlReportFile);
    if (!report.empty())
        outputs.push_back({pathToBytes(report), std::u16string(kReportFileOutput)});
    const QString functions = QString::fromStdU16String(
        std::u16string(chosen(&batchwizclass2::userFunctionsFiles, wizard.userFunctionsFiles)));
    for (const QString &file : functions.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        inputs.push_back({pathBytes(file.trimmed()), u"a functions file"});
    for (const auto &[field, wide, what] :
         {std::tuple{&batchwizclass2::footerFile, &wizard.reportFooter, u"the footer file"},
          std::tuple{&batchwizclass2::styleSheetFile, &wizard.reportStyleSheet,
                     u"the stylesheet"}}) {
        const std::u16string_view path = chosen(field, *wide);
        if (!path.empty())
            inputs.push_back({pathToBytes(path), what});
    }
    for (uint32_t i = 0; i < targets.getCount(); ++i)
        if (const BatchWizTargetClass *target = targets.getAt(i); target && target->isFile())
            inputs.push_back({pathToBytes(target->text.view()), u"a target page"});
}

// Whether folder expansion of the folder target at root (a real path) takes the file at
// real path (its folder with links resolved): below it (in a subfolder only with subfolders,
// none of them one expansion skips by name) and a page or style sheet by its name.
bool expansionTakes(const BatchWizTargetClass &folder, const std::string &root,
                    const std::string &real)
{
    const std::string prefix = root == "/" ? root : root + "/";
    if (!real.starts_with(prefix))
        return false;
    const std::string below = real.substr(prefix.size());
    const std::string name = fileNameOfPath(below);
    if (below.find('/') != std::string::npos) {
        if (!(folder.flags & BatchWizTargetClass::kSubfolders))
            return false;
        if (folder.flags & BatchWizTargetClass::kSkipUnderscoreFolders) {
            const std::string within = below.substr(0, below.size() - name.size());
            for (size_t at = 0; at < within.size();) {
                const size_t end = within.find('/', at);
                const std::string part = within.substr(at, end - at);
                if (part.starts_with('_') || part == "CVS" || part == "cvs")
                    return false;
                at = end + 1;
            }
        }
    }
    const StrStoreW wide(pathToUtf16(name).c_str());
    return BatchWizardJobClass::isPageOrStyleSheetName(wide) &&
           !wide.view().starts_with(fileinfoclass::kTemporaryNamePrefix);
}

// Another name below root of the regular file with status, one that expansion of the folder
// target takes; empty when there is none. Walks the folder: only for a file of several names.
std::string pageNamedOtherwise(const BatchWizTargetClass &folder, const std::string &root,
                               const struct stat &file)
{
    namespace fs = std::filesystem;
    struct stat top
    {
    };
    if (::stat(root.c_str(), &top) != 0 || top.st_dev != file.st_dev)
        return {};
    std::error_code error;
    for (fs::recursive_directory_iterator
             at(root, fs::directory_options::skip_permission_denied, error),
         end;
         !error && at != end; at.increment(error)) {
        const std::string path = at->path().string();
        struct stat status
        {
        };
        if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            status.st_dev == file.st_dev && status.st_ino == file.st_ino &&
            expansionTakes(folder, root, path))
            return path;
    }
    return {};
}

// Whether the report at path (UTF-8) holds, at its own name, the page an earlier run of it
// wrote: a report kept in the folder it checks goes on being written there.
bool isReportsOwnPage(const std::string &path)
{
    const std::string folder = folderOfPath(path);
    const std::string name = fileNameOfPath(path);
    for (const ReportManifest::Entry &entry :
         ReportManifest::read(ReportManifest::pathFor(folder, name)))
        if (entry.name == name && ReportManifest::isUnchanged(folder, entry))
            return true;
    return false;
}

// Why an output cannot take the name it was given, found before the run (exit 64); empty when
// each can. A name with a line break could not be listed or shown on one line; a log or summary
// inside a folder target would be checked as one of its pages, and a report there may take
// the name only of nothing or of its own earlier page, never of a page of the site.
std::u16string misnamedOutput(const std::vector<RunFile> &outputs, const TargetList &targets)
{
    std::vector<std::pair<const BatchWizTargetClass *, std::string>> folders;
    for (uint32_t i = 0; i < targets.getCount(); ++i)
        if (const BatchWizTargetClass *target = targets.getAt(i);
            target != nullptr && target->isFolder() &&
            (target->flags & BatchWizTargetClass::kProcess)) {
            char resolved[PATH_MAX];
            if (::realpath(pathToBytes(target->text.view()).c_str(), resolved) != nullptr)
                folders.emplace_back(target, resolved);
        }
    for (const RunFile &output : outputs) {
        const std::u16string shown =
            u"the " + output.what + u" \"" + printablePath(output.path) + u"\"";
        if (holdsControlCharacter(pathToUtf16(output.path)))
            return shown + u" holds a line break or another control character in its name, "
                           u"which the name of an output may not";
        const std::string real = realNamedFile(output.path);
        const bool report = output.what == kReportFileOutput;
        struct stat status
        {
        };
        const HeldName held(output.path);
        if (report && (!held.status(status, true) || isReportsOwnPage(output.path)))
            continue;
        // Compared by the file the name leads to too: a symbolic link to a page, or another
        // name of it, would be written over or refused only once the run has begun.
        struct stat named
        {
        };
        const bool isNamed = held.status(named);
        const bool manyNames = isNamed && S_ISREG(named.st_mode) && named.st_nlink > 1;
        PinnedFile led;
        int error = 0;
        const std::string linked = isNamed && S_ISLNK(named.st_mode) &&
                                           led.pin(output.path, error) && !led.realPath().empty()
                                       ? led.realPath()
                                       : real;
        for (const auto &[folder, root] : folders) {
            const std::u16string inFolder = shown + u" is a page in the folder target \"" +
                                            printablePath(pathToBytes(folder->text.view())) +
                                            u"\" that this run checks";
            if (expansionTakes(*folder, root, real))
                return inFolder + u"; an output never names an input";
            if (expansionTakes(*folder, root, linked))
                return inFolder + u" (\"" + printablePath(linked) +
                       u"\", where its link leads); an output never names an input";
            if (const std::string page =
                    manyNames ? pageNamedOtherwise(*folder, root, named) : std::string();
                !page.empty())
                return inFolder + u" (\"" + printablePath(page) +
                       u"\", another name of the file); an output never names an input";
        }
    }
    return {};
}

int exitCodeOf(const BatchRunSummary &summary, int signalCode)
{
    if (signalCode != 0)
        return signalCode;
    if (summary.exceptionEnded || summary.outOfMemory)
        return kBatchExitInternal;
    // A user function that failed had its default applied, as a footer that could not be
    // used has the built-in one, and a page that changed under a rewriting tool was left
    // unwritten: the run did not do what it was set up to do.
    if ((summary.runFlags & BatchRunControl::kNoReport) || summary.missingFolders > 0 ||
        summary.reportWriteErrors > 0 || summary.reportSetupFellBack ||
        summary.userFunctionErrors > 0 || summary.rewritesRefused > 0)
        return kBatchExitCannotRun;
    // Targets the limit left out were not checked: never a clean run, and nothing checked
    // at all is a run that could not do its work.
    if (summary.targetsLeftOut > 0 && summary.validated == 0)
        return kBatchExitCannotRun;
    if (summary.docsWithErrors > 0 || summary.docsWithBadLinks > 0 || summary.failed > 0 ||
        summary.targetsLeftOut > 0)
        return kBatchExitProblems;
    return kBatchExitClean;
}

} // namespace

bool isHeadlessBatchCommand(const QStringList &arguments, bool displayReachable)
{
    bool batch = false;
    bool headless = !displayReachable;
    for (const QString &word : arguments) {
        batch = batch || isBatchWord(word);
        headless = headless || word == QLatin1String("--headless");
    }
    return batch && headless;
}

int checkProgramArguments(const QStringList &given)
{
    const QStringList arguments = withoutStartSwitches(given);
    if (arguments.contains(QLatin1String("--help"))) {
        std::fputs(kUsage, stdout);
        return kBatchExitClean;
    }
    QString error;
    if (std::any_of(arguments.begin(), arguments.end(), isBatchWord)) {
        if (!parseArguments(arguments, error)) {
            printUsageError(error);
            return kBatchExitUsage;
        }
        return -1;
    }
    // An argument that begins with "--" is an option, never a file (./--name.html names one).
    for (const QString &word : arguments) {
        if (!word.startsWith(QLatin1String("--")))
            continue;
        printUsageError(isBatchOption(word) ? word + QLatin1String(" needs a -b command")
                                            : QLatin1String("unknown option ") + word);
        return kBatchExitUsage;
    }
    return -1;
}

int checkWindowBatchArguments(const QStringList &given)
{
    const QStringList arguments = withoutStartSwitches(given);
    if (std::none_of(arguments.begin(), arguments.end(), isBatchWord))
        return -1;
    QString error;
    const std::optional<Options> parsed = parseArguments(arguments, error);
    if (!parsed) {
        printUsageError(error);
        return kBatchExitUsage;
    }
    QStringList refused;
    for (const QString &option : parsed->given)
        if (windowBatchOption(option.toStdU16String()) == nullptr)
            refused.append(option);
    if (refused.isEmpty())
        return -1;
    std::fprintf(stderr,
                 "tessaline: the Batch Wizard window does not take %s; add --headless to run the "
                 "command without it\n",
                 qPrintable(refused.join(QLatin1String(", "))));
    return kBatchExitUsage;
}

int runHeadlessBatch(const QStringList &arguments)
{
    // Each folder the run writes into is walked once, and its files are taken beside that hold.
    const HeldFolders::Scope heldOutputFolders;
    QString error;
    std::optional<Options> parsed = parseArguments(arguments, error);
    if (parsed && parsed->path.isEmpty()) {
        error = QLatin1String("no PATH");
        parsed.reset();
    }
    if (!parsed) {
        printUsageError(error);
        return kBatchExitUsage;
    }
    const Options &options = *parsed;
    // Never a signal: an exception no thread could handle (memory ran out where even its
    // handling needed more) ends the run with the status of an internal failure.
    std::set_terminate([] {
        static const char kText[] = "tessaline: an internal failure ended the run\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kText, sizeof kText - 1);
        _exit(kBatchExitInternal);
    });
    // The report held for the run (taken once its name is known): let go of after the log is
    // closed and recorded, so that the next run never finds this one still writing it.
    std::shared_ptr<FileLock> reportLock;
    LogOutput log(options.log.isEmpty() ? QString() : absolute(options.log));
    // Outputs are checked before anything is written: none may name a file the run reads, and
    // each may only take the place of what an earlier run wrote.
    auto refuse = [&log](int code, const std::u16string &line) {
        log.giveUp(); // the lines so far, then why the run stops
        std::fprintf(stderr, "tessaline: %s\n", utf16ToUtf8(line).c_str());
        return code;
    };
    std::vector<RunFile> outputs = namedOutputs(options);
    std::vector<RunFile> inputs;
    if (isTargetListName(options.path) && typeAt(options.path) == S_IFREG)
        inputs.push_back({pathBytes(absolute(options.path)), u"the target list"});
    if (const std::u16string clash = outputNamingInput(outputs, inputs); !clash.empty())
        return refuse(kBatchExitUsage, clash);
    auto fail = [&log](int code, const std::u16string &line) {
        log.writeRefusal(u"tessaline: " + line, LogOutput::Held::InLog);
        return code;
    };
    SignalWatch signalWatch;
    HeadlessSettings settings;
    if (!settings.prepare(!options.noSettings))
        return fail(kBatchExitCannotRun, u"can't make an empty settings folder");
    struct DropChanges // nothing is left to be written at exit
    {
        ~DropChanges() { DiscardUnsavedSettings(); }
    } dropChanges;
    auto root = std::make_unique<prgclass>();
    initCharacterTables();
    if (!LoadSettingsFromRegistry())
        return fail(kBatchExitCannotRun, u"the settings cannot be read; --no-settings runs "
                                         u"with the defaults");
    batchwizclass &wizard = *prg->batchWizard;
    int tool = options.tool == 0 ? wizard.tool : options.tool;
    if (tool == BatchWizardJobClass::kToolTidyWithDialog)
        tool = BatchWizardJobClass::kToolTidy; // no dialog without a window
    wizard.tool = tool;
    if (!readsOnly(tool) && !options.allowModify) {
        StrStoreW description;
        wizard.getToolDescription(description);
        return fail(kBatchExitCannotRun,
                    u"tool " + utf8ToUtf16(std::to_string(tool)) + u" (" +
                        std::u16string(description.view()) +
                        u") rewrites the files it works on; give --allow-modify to run it");
    }
    if (options.verbose)
        wizard.Flags40 |= kVerbose;
    else if (options.noSettings)
        wizard.Flags40 &= ~kVerbose;
    std::u16string libraryError;
    if (!loadLibrary(!options.noSettings, libraryError))
        return fail(kBatchExitInternal, libraryError);

    HeadlessHost host([&log](const std::u16string &line) { log.writeHeld(line); },
                      [&log] { log.flush(); });
    host.setOpensReports(options.open);
    TargetList targets;
    const QString path = options.path;
    if (isHttpAddress(toStr(path).view())) {
        BatchWizardJobClass::addTarget(
            nullptr, &targets, toStr(path).getString(),
            BatchWizardJobClass::kAddUrl | BatchWizardJobClass::kAddNoListView, &host);
    } else if (typeAt(path) == S_IFDIR) {
        BatchWizTargetClass *folder = nullptr;
        BatchWizardJobClass::addTarget(nullptr, &targets, toStr(absolute(path)).getString(),
                                       BatchWizardJobClass::kAddFolder |
                                           BatchWizardJobClass::kAddNoListView | 0x80,
                                       &host, &folder);
        if (folder != nullptr)
            folder->flags |= BatchWizTargetClass::kSubfolders;
    } else if (isTargetListName(path) && typeAt(path) != 0) {
        StrStoreW listPath = toStr(absolute(path));
        if (openTargetList(targets, prg->runtime->listOptions, listPath, &host) != 0)
            return fail(kBatchExitCannotRun, u"can't use the target list \"" +
                                                 std::u16string(toStr(path).view()) + u"\"");
        wizard.currentListFile = toStr(absolute(path));
    } else if (typeAt(path) != 0) {
        return fail(kBatchExitCannotRun,
                    u"\"" + std::u16string(toStr(path).view()) +
                        u"\": not a target list (a target list's name ends in .lst), nor a "
                        u"folder or a web address");
    } else {
        return fail(kBatchExitCannotRun,
                    u"\"" + std::u16string(toStr(path).view()) +
                        u"\" is neither a target list, a folder nor a web address");
    }
    if (!options.functions.isEmpty()) {
        // Each file made absolute: the run does not depend on the working folder.
        QStringList files;
        for (const QString &file : options.functions.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            files << absolute(file.trimmed());
        wizard.userFunctionsFiles = toStr(files.join(QLatin1Char(';')));
        if (batchwizclass2 *listOptions = prg->runtime->listOptions.get())
            listOptions->userFunctionsFiles = wizard.userFunctionsFiles;
    }
    if (!options.report.isEmpty()) {
        wizard.htmlReportFile = toStr(absolute(options.report));
        if (batchwizclass2 *listOptions = prg->runtime->listOptions.get())
            listOptions->reportFile = wizard.htmlReportFile;
    } else if (wizard.htmlReportFile.isEmpty()) {
        // No settings name one: the temporary folder rather than the working folder.
        wizard.htmlReportFile = toStr(QDir::temp().filePath(QStringLiteral("batchreport.html")));
    }
    batchwizclass2 *listOptions = prg->runtime->listOptions.get();
    if (!options.footer.isEmpty()) {
        wizard.reportFooter = toStr(absolute(options.footer));
        if (listOptions != nullptr) {
            listOptions->footerFile = wizard.reportFooter;
            listOptions->takeText(batchwizclass2::kFooterFile);
        }
    }
    if (!options.css.isEmpty()) {
        wizard.reportStyleSheet = toStr(absolute(options.css));
        if (listOptions != nullptr) {
            listOptions->styleSheetFile = wizard.reportStyleSheet;
            listOptions->takeText(batchwizclass2::kStyleSheetFile);
        }
    }
    if (options.perPage > 0)
        wizard.ReportsPerPage = options.perPage;
    if (options.maxHttp > 0)
        wizard.MaxConcurrentHTTPRequests = options.maxHttp;
    if (options.timeout > 0)
        wizard.URLDownloadTimeout = options.timeout;
    if (options.preRequestWait >= 0)
        wizard.PreRequestWait_ms = options.preRequestWait;
    if (options.singlePage)
        wizard.Flags40 &= ~kReportPageSet;
    // A report is shown only when asked for on the command line, never by a setting.
    if (options.open)
        wizard.Flags40 |= kOpenReport;
    else
        wizard.Flags40 &= ~kOpenReport;
    addListFiles(targets, wizard, listOptions, outputs, inputs);
    if (const std::u16string clash = outputNamingInput(outputs, inputs); !clash.empty())
        return refuse(kBatchExitUsage, clash);
    if (const std::u16string misnamed = misnamedOutput(outputs, targets); !misnamed.empty())
        return refuse(kBatchExitUsage, misnamed);
    if (const std::u16string clash = outputNamedLikeAnothersFile(outputs); !clash.empty())
        return refuse(kBatchExitUsage, clash);
    if (const std::u16string clash = outputNamedLikeAnotherReportsFile(outputs); !clash.empty())
        return refuse(kBatchExitUsage, clash);
    const auto report = std::find_if(outputs.begin(), outputs.end(), [](const RunFile &output) {
        return output.what == kReportFileOutput;
    });
    if (options.report.isEmpty() && report != outputs.end() &&
        userApplicationDataFolder().isEmpty()) {
        StrStoreW standard;
        appendFileName(standard, prg->globalConfig.userDataFolder,
                       batchwizclass::kDefaultReportFileName);
        if (report->path == pathToBytes(standard.view()))
            return refuse(kBatchExitUsage,
                          u"no folder for the report: without --report it goes to the per-user "
                          u"data folder, and neither HOME nor the user database names a home "
                          u"folder. Give --report FILE");
    }
    // Before its lock file is made beside it: the file the run writes (x.xml writes x.html).
    if (report != outputs.end()) {
        const std::string written = pathToBytes(
            BatchWizardJobClass::reportFileNamed(StrStoreW(pathToUtf16(report->path).c_str()))
                .view());
        if (struct stat named{}; HeldName(written).status(named, true) && S_ISDIR(named.st_mode))
            return refuse(kBatchExitCannotRun, u"can't write the report file \"" +
                                                   printablePath(written) + u"\": it is a folder.");
    }
    // The report is held for the whole run, its log and summary included: a second run of it
    // started meanwhile ends here, having written nothing (its log lines go to the error
    // output). Where no lock file can be made (the folder is missing, or not one) the run's
    // report check says why, and holds a default report's folder once it has made it.
    if (options.start && report != outputs.end()) {
        const StrStoreW reportName =
            BatchWizardJobClass::reportFileNamed(StrStoreW(pathToUtf16(report->path).c_str()));
        std::u16string reason;
        reportLock = BatchWizardJobClass::holdReport(reportName, reason);
        struct stat there
        {
        };
        if (reportLock == nullptr &&
            HeldName(BatchWizardJobClass::reportLockPath(reportName)).status(there))
            return refuse(kBatchExitCannotRun, u"can't write the report file \"" +
                                                   printableName(reportName.view()) + u"\": " +
                                                   reason);
    }
    // The report is the run's to check (it says so in the log).
    for (const RunFile &output : outputs) {
        std::u16string reason;
        if (output.what != kReportFileOutput && !canWriteRunOutput(output.path, reason))
            return refuse(kBatchExitCannotRun, u"can't write the " + output.what + u" \"" +
                                                   printablePath(output.path) + u"\": " + reason);
    }
    if (!options.start) {
        log.write(u"tessaline: the target list was read; the run was not started (X).");
        return kBatchExitClean;
    }
    if (!log.openOrGiveUp())
        return kBatchExitCannotRun;

    BatchRunControl control(host);
    control.onJobCreated = [&options,
                            &reportLock](const std::shared_ptr<BatchWizardJobClass> &job) {
        job->reportLock = reportLock;
        job->hookTimeLimit = std::chrono::seconds(options.hookTimeLimit);
        job->hookMemoryLimit = static_cast<size_t>(options.hookMemoryLimit) << 20;
        job->announceFunctions = true; // a list from elsewhere may bring scripts along
        if (options.maxDownloadMb > 0)
            job->maxDownloadBytes = static_cast<int64_t>(options.maxDownloadMb) * 1024 * 1024;
    };
    signalWatch.start(control);
    BatchRunControl::Request request;
    request.windowTargets = &targets;
    request.workers = options.workers > 0
                          ? options.workers
                          : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u,
                                                        static_cast<unsigned>(kMaxWorkers)));
    request.maxTargets = options.maxTargets;
    control.start(std::move(request));
    control.join();
    signalWatch.stop();
    host.finishLog();
    const BatchRunSummary summary = control.lastSummary();
    if (!summary.startRefusal.empty())
        log.writeRefusal(u"tessaline: " + summary.startRefusal, LogOutput::Held::Already);
    for (const std::u16string &line : summary.reportFileFailures)
        log.writeRefusal(u"tessaline: " + line, LogOutput::Held::Already);
    const int code = exitCodeOf(summary, signalWatch.exitCode());
    // A summary that could not be written leaves whoever reads it without the counts.
    if (!options.summary.isEmpty() && !writeSummary(absolute(options.summary), summary, code, log))
        return code == kBatchExitClean || code == kBatchExitProblems ? kBatchExitCannotRun : code;
    return code;
}
