// The file, program, clock and host built-ins against a scratch folder, a fake
// host and (for starting programs) the real launcher.
#include "script/interpreterw.h"

#include "scripttestsupport.h"
#include "support/tempfolder.h"
#include "testpaths.h"

#include "platform/utf.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using scripttest::ascii;

// Whether the condition came true before the deadline.
template <class Condition> bool waitUntil(Condition condition, std::chrono::seconds limit)
{
    // The steady clock keeps the limit independent of changes to the system time. The condition is
    // tested before the deadline, so it is evaluated at least once and a late success still
    // counts.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Children of this process that ended and were not reaped.
int zombieChildren()
{
    int zombies = 0;
    DIR *proc = opendir("/proc");
    if (proc == nullptr)
        return 0;
    const long self = long(getpid());
    while (const dirent *entry = readdir(proc)) {
        // Process folders in /proc have numeric names; the other entries are skipped.
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        std::getline(stat, line);
        // The program name stands in parentheses and may itself contain blanks or parentheses, so
        // the last ')' marks its end. For "42 (my prog) Z 7 ..." the scan starts two characters
        // further on and reads state Z and parent 7.
        const size_t close = line.rfind(')');
        // A process that ended since the folder was listed leaves an empty line, which has no ')'
        // and is skipped.
        if (close == std::string::npos || close + 4 >= line.size())
            continue;
        char state = 0;
        long parent = 0;
        if (std::sscanf(line.c_str() + close + 2, "%c %ld", &state, &parent) == 2 &&
            parent == self && state == 'Z')
            ++zombies;
    }
    closedir(proc);
    return zombies;
}

// An interpreter with the functions file, a fake host and the scratch folder
// in $dir (with a trailing '/').
class SystemScript
{
public:
    explicit SystemScript(const std::string &source, bool destructive = true)
    {
        // The functions file goes into a folder of its own, so the one behind $dir starts out
        // empty.
        const StrStoreW path(utf8ToUtf16(m_scripts.write("functions.tvs", source)));
        // Loading returns 0 on success. EXPECT is used because the ASSERT macros return from the
        // function, which a constructor does not allow.
        EXPECT_EQ(interpreter.loadFunctionsFiles(errors, path, 0), 0)
            << ascii(errors.getText().view());
        interpreter.setHost(&host);
        interpreter.setFlags(destructive ? InterpreterW::kDestructiveFunctionsAllowed : 0);
    }

    void run(const char16_t *name)
    {
        // Set before each run, so a script can build a path by plain concatenation, as in $dir +
        // 'out.txt'. Variables assigned by the function end up in the same globals, which is where
        // the accessors below read them.
        interpreter.getGlobals().findOrCreateSymbol(u"dir", 0)->setString(
            utf8ToUtf16(folder.path() + "/"));
        interpreter.runUserFunction(result, errors, StrStoreW(name), -1, 0);
    }
    VariableStore &variable(const char16_t *name)
    {
        VariableStoreWithName *found = interpreter.getGlobals().findSymbol(name, 0);
        EXPECT_NE(found, nullptr) << ascii(name);
        // Gives the reference something to bind to when the name is unknown: the test is already
        // marked as failed and goes on without touching a null pointer.
        static VariableStore missing;
        return found != nullptr ? *found : missing;
    }
    int32_t integer(const char16_t *name) { return variable(name).getInt(); }
    std::u16string text(const char16_t *name)
    {
        VariableStore &value = variable(name);
        // The marker text keeps an undefined or numeric variable from passing as an expected empty
        // string.
        return value.isString() ? std::u16string(value.getText().view()) : u"(not a string)";
    }

    TempFolder folder;
    // Declared before the interpreter that receives its address, so it is destroyed after it.
    scripttest::FakeHost host;
    InterpreterW interpreter;
    ErrorStoreW errors;
    VariableStore result;

private:
    TempFolder m_scripts;
};

} // namespace

TEST(FileBuiltins, WriteAppendReadBackInfoAndDelete)
{
    SystemScript script(R"(
function files() {
    $out = $dir + 'out.txt';
    $w = writeFile($out, 'first');
    $items[] = 'a';
    $items[2] = 5;
    $a = writeFile($out, $items, 1 | 4);
    $read = readFile($out);
    $info = getFileInfo($out, 1);
    $noFlags = getFileInfo($out);
    $folderInfo = getFileInfo($dir, 1);
    $fileIsFile = existsFile($out);
    $fileIsFolder = existsFolder($out);
    $folderIsFile = existsFile($dir);
    $folderIsFolder = existsFolder($dir);
    $deleted = deleteFile($out);
    $gone = existsFile($out);
    $again = deleteFile($out);
    $missingValue = writeFile($out, $nothing);
}
function backToBack() {
    $parts[] = 'a';
    $parts[2] = 5;
    $r = writeFile($dir + 'joined.txt', $parts, 2 | 4);
    $n = writeFile($dir + 'number.txt', 2.5);
}
)");
    script.run(u"files");
    ASSERT_FALSE(script.errors.hasError()) << ascii(script.errors.getText().view());
    EXPECT_EQ(script.integer(u"w"), 0);
    EXPECT_EQ(script.integer(u"a"), 0);
    // Appending to an existing file writes no byte-order mark; an empty position is an empty line.
    EXPECT_EQ(script.text(u"read"), u"first\na\n\n5");
    VariableStore &info = script.variable(u"info");
    ASSERT_TRUE(info.isArray());
    StrStoreW json;
    info.toJson(json, false);
    const std::string fields = ascii(json.view());
    EXPECT_NE(fields.find("\"lastwrite_year\":"), std::string::npos) << fields;
    EXPECT_NE(fields.find("\"lastwrite_sec\":"), std::string::npos) << fields;
    // Only two field names are looked up above; the next free index of 6 also catches a field that
    // was added or dropped.
    EXPECT_EQ(info.array().nextIndex, 6);
    // Without the flag argument the result is undefined even though the file exists; a folder
    // gives undefined even with the flag.
    EXPECT_TRUE(script.variable(u"noFlags").isUndefined());
    EXPECT_TRUE(script.variable(u"folderInfo").isUndefined());
    EXPECT_EQ(script.integer(u"fileIsFile"), 1);
    EXPECT_EQ(script.integer(u"fileIsFolder"), 0);
    EXPECT_EQ(script.integer(u"folderIsFile"), 0);
    EXPECT_EQ(script.integer(u"folderIsFolder"), 1);
    EXPECT_EQ(script.integer(u"deleted"), 1);
    EXPECT_EQ(script.integer(u"gone"), 0);
    // Deleting a file that is already gone answers 0, the same as any other refusal to delete.
    EXPECT_EQ(script.integer(u"again"), 0);
    // An undefined value gives 2. The other results of writeFile in these tests are 0 for written,
    // -1 for a path it cannot write and 3 when destructive built-ins are off.
    EXPECT_EQ(script.integer(u"missingValue"), 2);

    script.run(u"backToBack");
    // With these flags the elements are joined without line ends, so 'a', the empty position 1 and
    // 5 become "a5" behind a byte-order mark. The literal is split because the a and 5 would
    // otherwise be read as more hex digits of the last escape.
    EXPECT_EQ(TempFolder::read(script.folder.file("joined.txt")), "\xEF\xBB\xBF" "a5");
    // A number is written with six decimals, and without flags the text gets a line end and no
    // byte-order mark.
    EXPECT_EQ(TempFolder::read(script.folder.file("number.txt")), "2.500000\n");
}

TEST(FileBuiltins, CrLfReadsAsLf)
{
    SystemScript script("function f() { $r = readFile($dir + 'crlf.txt', 7); }");
    // Mixes all three line endings. Each becomes one line feed in the result, while the byte-order
    // mark and the final line end are dropped.
    script.folder.write("crlf.txt", "\xEF\xBB\xBFone\r\ntwo\rthree\n");
    script.run(u"f");
    EXPECT_EQ(script.text(u"r"), u"one\ntwo\nthree");
}

// Only regular files of at most 64 MB are read; nothing here may block or fill memory.
TEST(FileBuiltins, ReadFileRefusesWhatIsNoSmallRegularFile)
{
    SystemScript script("function f() { $r = readFile($path); }");
    const std::string fifo = script.folder.file("fifo");
    // Opening a pipe for reading waits for a writer, and there is none, so a readFile that opened
    // it in the ordinary way would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string sparse = script.folder.file("sparse");
    {
        const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // Sets the size to 4 GiB without writing data, far above the limit yet taking almost no
        // disk space.
        ASSERT_EQ(ftruncate(fd, off_t(4) << 30), 0);
        ::close(fd);
    }
    for (const std::string &path : {std::string("/dev/zero"), fifo, sparse, script.folder.path(),
                                    script.folder.file("missing"), std::string()}) {
        SCOPED_TRACE(path);
        script.interpreter.getGlobals().findOrCreateSymbol(u"path", 0)->setString(utf8ToUtf16(path));
        script.run(u"f");
        // A refusal is an ordinary outcome: the script runs on and merely gets an undefined value.
        EXPECT_FALSE(script.errors.hasError());
        EXPECT_TRUE(script.variable(u"r").isUndefined());
    }
}

TEST(FileBuiltins, WriteFileRefusesWhatItCannotReplace)
{
    SystemScript script("function f() { $r = writeFile($path, 'x'); }");
    const std::string fifo = script.folder.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Covers a missing parent folder, a pipe that would block a writer without a reader, a device,
    // a folder and an empty path.
    for (const std::string &path : {script.folder.file("missing/out.txt"), fifo,
                                    std::string("/dev/null"), script.folder.path(), std::string()}) {
        SCOPED_TRACE(path);
        script.interpreter.getGlobals().findOrCreateSymbol(u"path", 0)->setString(utf8ToUtf16(path));
        script.run(u"f");
        EXPECT_EQ(script.integer(u"r"), -1);
    }
    // The failed write must not have created the parent folder on its way.
    EXPECT_FALSE(std::filesystem::exists(script.folder.file("missing")));
}

TEST(FileBuiltins, DeleteFileLeavesFoldersAlone)
{
    SystemScript script("function f() { $r = deleteFile($dir + 'sub'); $e = deleteFile(''); }");
    // The folder is empty, so the C library's remove() would delete it; the check at the end shows
    // that deleteFile does not.
    std::filesystem::create_directory(script.folder.file("sub"));
    script.run(u"f");
    EXPECT_EQ(script.integer(u"r"), 0);
    EXPECT_EQ(script.integer(u"e"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(script.folder.file("sub")));
}

// Without destructive built-ins nothing on disk changes and nothing starts.
TEST(FileBuiltins, DestructiveBuiltinsOffChangeNothing)
{
    SystemScript script(R"(
function f() {
    $read = readFile($dir + 'keep.txt');
    $write = writeFile($dir + 'keep.txt', 'changed');
    $new = writeFile($dir + 'new.txt', 'x');
    $delete = deleteFile($dir + 'keep.txt');
    $p["File"] = 'true';
    $start = ShellExecute($p);
    $q["Parameters"] = 'x';
    $noFile = ShellExecute($q);
    $enabled = isDestructiveFunctionsEnabled;
    $missing = writeFile($dir + 'new.txt', $nothing);
}
)",
                        false);
    script.folder.write("keep.txt", "kept");
    // The program can be found, so the result 3 for $start comes from the switched-off flag and
    // not from a failed search.
    script.host.launcher.executables["true"] = "/bin/true";
    script.run(u"f");
    ASSERT_FALSE(script.errors.hasError()) << ascii(script.errors.getText().view());
    EXPECT_TRUE(script.variable(u"read").isUndefined());
    EXPECT_EQ(script.integer(u"write"), 3);
    EXPECT_EQ(script.integer(u"new"), 3);
    EXPECT_EQ(script.integer(u"delete"), 0);
    EXPECT_EQ(script.integer(u"start"), 3);
    // A missing "File" entry is reported as -3 even with the built-ins off, and an undefined value
    // below still gives 2: bad arguments are detected before the flag matters.
    EXPECT_EQ(script.integer(u"noFile"), -3);
    EXPECT_EQ(script.integer(u"enabled"), 0);
    EXPECT_EQ(script.integer(u"missing"), 2);
    EXPECT_EQ(TempFolder::read(script.folder.file("keep.txt")), "kept");
    EXPECT_FALSE(std::filesystem::exists(script.folder.file("new.txt")));
    // The fake records each start request, so an empty list proves that the launcher was not asked
    // at all.
    EXPECT_TRUE(script.host.launcher.calls.empty());
}

// Parameters become arguments by quotes and blanks alone: no shell sees them.
TEST(ProgramBuiltins, ShellExecuteStartsFromAnArgumentList)
{
    SystemScript script(R"(
function start() {
    $p["File"] = 'tool';
    $p["Parameters"] = '"a b; rm -rf x" ok "say ""hi""" ""';
    $p["Directory"] = $dir;
    $r = ShellExecute($p);
}
function missing() {
    $p["File"] = $dir + 'none';
    $r = ShellExecute($p);
    $code = $p["returncode"];
    $q["File"] = 'tool';
    $q["Directory"] = $dir + 'nofolder';
    $r2 = ShellExecute($q);
    $code2 = $q["returncode"];
}
function document() {
    $p["File"] = $dir + 'page.html';
    $r = ShellExecute($p);
    $code = $p["returncode"];
}
function badArguments() {
    $r = ShellExecute(5);
}
function notAnArray() {
    $s = 'x';
    $r = ShellExecute($s);
}
)");
    scripttest::FakeLauncher &launcher = script.host.launcher;
    launcher.executables["tool"] = "/usr/bin/tool";
    script.run(u"start");
    EXPECT_EQ(script.integer(u"r"), 1);
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].how, "detached");
    EXPECT_EQ(launcher.calls[0].executable, "/usr/bin/tool");
    // Quotes group blanks and the semicolon into one argument, a doubled quote inside quotes
    // stands for one quote character, and a bare pair of quotes is an empty argument. The four
    // entries follow in the order they were written.
    const std::vector<std::string> expected = {"a b; rm -rf x", "ok", "say \"hi\"", ""};
    EXPECT_EQ(launcher.calls[0].arguments, expected);
    EXPECT_EQ(launcher.calls[0].folder, script.folder.path() + "/");

    // Cleared so that the empty list checked after the next run speaks for that run alone.
    launcher.calls.clear();
    script.run(u"missing");
    EXPECT_EQ(script.integer(u"r"), 0);
    // The fake answers 2 for names outside its table, and ShellExecute stores that error in the
    // "returncode" entry of the caller's array.
    EXPECT_EQ(script.integer(u"code"), 2);
    EXPECT_EQ(script.integer(u"r2"), 0);
    // The program itself is found here; the folder that does not exist gives 3, and nothing is
    // started.
    EXPECT_EQ(script.integer(u"code2"), 3);
    EXPECT_TRUE(launcher.calls.empty());

    // A file that is no program opens with the desktop's handler, when there is one.
    script.folder.write("page.html", "<p>");
    // The page exists on disk but the fake does not know it as a program, and xdg-open is not in
    // its table yet, so there is nothing to open it with and the code is 31.
    script.run(u"document");
    EXPECT_EQ(script.integer(u"r"), 0);
    EXPECT_EQ(script.integer(u"code"), 31);
    launcher.executables["xdg-open"] = "/usr/bin/xdg-open";
    script.run(u"document");
    EXPECT_EQ(script.integer(u"r"), 1);
    ASSERT_EQ(launcher.calls.size(), 1u);
    // The handler becomes the executable and the page its single argument.
    EXPECT_EQ(launcher.calls[0].executable, "/usr/bin/xdg-open");
    EXPECT_EQ(launcher.calls[0].arguments,
              std::vector<std::string>{script.folder.file("page.html")});

    // The two bad calls have error codes of their own: one passes a constant, the other a variable
    // that holds a string.
    script.run(u"badArguments");
    EXPECT_EQ(script.errors.getCode(), 2012061501);
    script.run(u"notAnArray");
    EXPECT_EQ(script.errors.getCode(), 2012061502);
}

// The real launcher: the program gets exactly its two arguments in its folder,
// and the text that would delete a folder in a shell deletes nothing.
TEST(ProgramBuiltins, ShellExecuteRunsAProgramWithoutAShell)
{
    TempFolder scripts;
    const StrStoreW path(utf8ToUtf16(scripts.write("f.tvs", R"(
function start() {
    $p["File"] = $program;
    $p["Parameters"] = '"a b; rm -rf x" ok';
    $p["Directory"] = $dir;
    $r = ShellExecute($p);
}
function missing() {
    $p["File"] = $dir + 'no-such-program';
    $r = ShellExecute($p);
    $code = $p["returncode"];
}
)")));
    TempFolder folder;
    // Gives the text "rm -rf x" a real target in the program's working folder, so a shell in
    // between would leave a visible trace.
    std::filesystem::create_directory(folder.file("x"));
    // No host is set, which leaves the interpreter with its real launcher.
    InterpreterW interpreter;
    ErrorStoreW errors;
    ASSERT_EQ(interpreter.loadFunctionsFiles(errors, path, 0), 0);
    interpreter.setFlags(InterpreterW::kDestructiveFunctionsAllowed);
    // ARGV_RECORDER names a helper program that writes its arguments, one per line, to
    // arguments.txt in its working folder.
    interpreter.getGlobals().findOrCreateSymbol(u"program", 0)->setString(utf8ToUtf16(ARGV_RECORDER));
    interpreter.getGlobals().findOrCreateSymbol(u"dir", 0)->setString(utf8ToUtf16(folder.path()));
    VariableStore result;
    interpreter.runUserFunction(result, errors, StrStoreW(u"start"), -1, 0);
    // The result 1 says only that the program was started. It runs detached, so the test has to
    // wait for its output file.
    EXPECT_EQ(interpreter.getGlobals().findSymbol(u"r", 0)->getInt(), 1);
    const std::string recorded = folder.file("arguments.txt");
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(recorded); },
                          std::chrono::seconds(30)));
    EXPECT_EQ(TempFolder::read(recorded), "a b; rm -rf x\nok\n");
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("x")));

    interpreter.runUserFunction(result, errors, StrStoreW(u"missing"), -1, 0);
    EXPECT_EQ(interpreter.getGlobals().findSymbol(u"r", 0)->getInt(), 0);
    // The system's "no such file" error, the same number that the fake launcher uses by default.
    EXPECT_EQ(interpreter.getGlobals().findSymbol(u"code", 0)->getInt(), 2);
}

// Every detached program is reaped once it ends. (Each start costs milliseconds
// on a busy machine, so a few hundred stand for the many of a long run.)
TEST(ProgramBuiltins, ManyStartsLeaveNoZombie)
{
    TempFolder scripts;
    const StrStoreW path(utf8ToUtf16(scripts.write("f.tvs", R"(
function f() {
    $p["File"] = 'true';
    $i = 0;
    $started = 0;
    while ($i < 200) {
        $started = $started + ShellExecute($p);
        $i++;
    }
}
)")));
    InterpreterW interpreter;
    ErrorStoreW errors;
    ASSERT_EQ(interpreter.loadFunctionsFiles(errors, path, 0), 0);
    interpreter.setFlags(InterpreterW::kDestructiveFunctionsAllowed);
    VariableStore result;
    interpreter.runUserFunction(result, errors, StrStoreW(u"f"), -1, 0);
    // Each successful start adds 1, so 200 proves that none failed and that there really were 200
    // children to reap.
    EXPECT_EQ(interpreter.getGlobals().findSymbol(u"started", 0)->getInt(), 200);
    // A child may end after ShellExecute has returned, so the count is polled until it reaches
    // zero instead of being read once.
    EXPECT_TRUE(waitUntil([] { return zombieChildren() == 0; }, std::chrono::seconds(60)))
        << zombieChildren() << " zombies";
}

TEST(ProgramBuiltins, PlaySoundUsesTheSystemsPlayer)
{
    SystemScript script(R"(
function f() {
    $none = playSound('bell.wav');
    $empty = playSound('');
}
function played() {
    $wait = playSound('bell.wav');
    $async = playSound('bell.wav', 1);
    $helper = playSound('bell.wav', 2);
}
)");
    scripttest::FakeLauncher &launcher = script.host.launcher;
    // The launcher's table is still empty, so no player can be found and both calls answer 0.
    script.run(u"f");
    EXPECT_EQ(script.integer(u"none"), 0);
    EXPECT_EQ(script.integer(u"empty"), 0);
    EXPECT_TRUE(launcher.calls.empty());

    launcher.executables["paplay"] = "/usr/bin/paplay";
    // Makes the player report failure. Only the call that waits can see this and answers 0; the
    // detached ones answer 1 because the start succeeded.
    launcher.exitStatus = 1;
    script.run(u"played");
    EXPECT_EQ(script.integer(u"wait"), 0);
    EXPECT_EQ(script.integer(u"async"), 1);
    EXPECT_EQ(script.integer(u"helper"), 1);
    ASSERT_EQ(launcher.calls.size(), 3u);
    EXPECT_EQ(launcher.calls[0].how, "run");
    EXPECT_EQ(launcher.calls[1].how, "detached");
    // Flag 2 asks for the sound helper in the program folder; while that is absent, the system's
    // player takes its place.
    EXPECT_EQ(launcher.calls[2].executable, "/usr/bin/paplay");
    EXPECT_EQ(launcher.calls[0].arguments, std::vector<std::string>{"bell.wav"});

    launcher.calls.clear();
    // The key is the host's program folder plus the helper's name, since the search is made with
    // the full path.
    launcher.executables["/opt/tessaline/soundplayer"] = "/opt/tessaline/soundplayer";
    script.run(u"played");
    ASSERT_EQ(launcher.calls.size(), 3u);
    EXPECT_EQ(launcher.calls[2].executable, "/opt/tessaline/soundplayer");
    EXPECT_EQ(launcher.calls[2].how, "detached");
}

TEST(HostBuiltins, CurrentTargetComesFromTheHost)
{
    SystemScript script(R"(
function f() {
    $name = CurrentTarget;
    $address = CurrentTargetWithRedirect;
    $errors = getValueInt(1);
    $warnings = getValueInt(2);
    $messages = getValueInt(3);
    $comments = getValueInt(4);
    $document = getValueString(5);
    $other = getValueString(6);
}
)");
    script.run(u"f");
    EXPECT_TRUE(script.variable(u"name").isUndefined());
    EXPECT_TRUE(script.variable(u"address").isUndefined());
    // Without a target the counts are -1, which keeps them apart from a real count of 0, and the
    // string is empty instead of undefined.
    EXPECT_EQ(script.integer(u"errors"), -1);
    EXPECT_EQ(script.integer(u"comments"), -1);
    EXPECT_EQ(script.text(u"document"), u"");

    script.host.hasTarget = true;
    script.host.displayName = u"Home page";
    script.host.effectiveAddress = u"https://example.com/";
    // The script's numbers 1 to 4 correspond to these host ids in this order, and 5 to the job
    // string 8000.
    script.host.resultIntegers = {{6000, 3}, {6001, 4}, {6007, 5}, {6008, 6}};
    script.host.jobStrings = {{8000, u"index.html"}};
    script.run(u"f");
    EXPECT_EQ(script.text(u"name"), u"Home page");
    EXPECT_EQ(script.text(u"address"), u"https://example.com/");
    // Packs the four counts into one number, 3000 + 400 + 50 + 6, so two swapped ids would change
    // the result.
    EXPECT_EQ(script.integer(u"errors") * 1000 + script.integer(u"warnings") * 100 +
                  script.integer(u"messages") * 10 + script.integer(u"comments"),
              3456);
    EXPECT_EQ(script.text(u"document"), u"index.html");
    EXPECT_EQ(script.text(u"other"), u"");
}

TEST(HostBuiltins, MessagesCookiesAndTargets)
{
    SystemScript script(R"(
function f() {
    ProgressMessage('x', 0xFFFF, 2);
    ProgressMessage('plain');
    clearCookies();
    $a[] = 1;
    addTarget($a);
    addTarget_ASync($a);
}
function noArray() {
    addTarget(5);
}
function notAnArray() {
    $s = 1;
    addTarget_ASync($s);
}
)");
    script.run(u"f");
    ASSERT_FALSE(script.errors.hasError()) << ascii(script.errors.getText().view());
    // The level is the third argument and defaults to 1. Of the flags 0xFFFF only the bits of 7234
    // (0x1C42) reach the host, and a call without flags arrives with 2048 (0x800), which is one of
    // them.
    const std::vector<std::string> lines = {"2 x 7234", "1 plain 2048"};
    EXPECT_EQ(script.host.lines, lines);
    EXPECT_EQ(script.host.cookieClears, 1);
    // As with ShellExecute, a constant and a variable that holds no array fail with different
    // codes.
    script.run(u"noArray");
    EXPECT_EQ(script.errors.getCode(), 2012053100);
    script.run(u"notAnArray");
    EXPECT_EQ(script.errors.getCode(), 2012053101);
}

// Numbers in dates and times never follow the locale; names come from ICU.
TEST(HostBuiltins, DateAndTimeUnderEachLocale)
{
    SystemScript script(R"(
function f() {
    $year = date("yyyy");
    $clock = time("HH':'mm");
    $same = date() == date("ddd',' MMM dd yyyy");
    $badDate = date("'open");
    $badTime = time("'open");
    $long = date($longPicture);
}
)");
    // Past 255 characters of output the picture fails.
    const std::u16string longPicture = u"'" + std::u16string(300, u'x') + u"'";
    // The quotes make all 300 characters literal output, which exceeds the limit. The picture is
    // handed over as a global because the script text is fixed.
    script.interpreter.getGlobals().findOrCreateSymbol(u"longPicture", 0)->setString(longPicture);
    scripttest::underEachLocale([&](const char *locale) {
        SCOPED_TRACE(locale);
        script.run(u"f");
        // ASSERT returns from the lambda alone, so a failure under one locale does not keep the
        // other from being tried.
        ASSERT_FALSE(script.errors.hasError()) << ascii(script.errors.getText().view());
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        EXPECT_EQ(ascii(script.text(u"year")), std::to_string(local.tm_year + 1900));
        const std::u16string clock = script.text(u"clock");
        // Asserted before the index below, which needs at least three characters.
        ASSERT_EQ(clock.size(), 5u);
        EXPECT_EQ(clock[2], u':');
        // Shows that date() without a picture uses exactly this one.
        EXPECT_EQ(script.integer(u"same"), 1);
        // The quote is left open, so the picture is invalid. The message comes back as the
        // function's value, which is why no script error was raised above.
        EXPECT_EQ(script.text(u"badDate"), u"error getting date or in date format");
        EXPECT_EQ(script.text(u"badTime"), u"error getting time or in time format");
        EXPECT_EQ(script.text(u"long"), u"error getting date or in date format");
    });
}

// The generator is seeded once: two draws within the same second differ.
TEST(HostBuiltins, RandomDrawsDifferWithinASecond)
{
    // A generator seeded anew from the clock's seconds on each call would return the same number
    // twice. The range of two billion makes a match by chance very unlikely.
    SystemScript script("function f() { $a = random(2000000000); $b = random(2000000000); }");
    script.run(u"f");
    EXPECT_NE(script.integer(u"a"), script.integer(u"b"));
}
